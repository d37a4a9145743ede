/*
 * Decides whether an existing file may be overwritten, judging by its first bytes and not by its
 * name. The caller passes a recogniser to the refusal check, which runs it only on regular files.
 * Both recognisers share one bounded read, and a file that cannot be read yields an empty head, so
 * it counts as foreign.
 */
#include "cli/files/output_marks.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "cli/text/command_error.h"
#include "cli/files/native_system.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

// The pictures' mark sits right after the header chunk, the page's generator in its first lines.
constexpr std::size_t kPictureHeadBytes = 4096;
constexpr std::size_t kPageHeadBytes = 4096;

std::string readHead(const std::string& path, std::size_t bytes) {
    std::ifstream in(standin::nativePath(path), std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// The caller must ensure that four bytes exist from at; 00 00 00 0D gives 13.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

}  // namespace

bool isMarkedPicture(const std::string& path) {
    const std::string head = readHead(path, kPictureHeadBytes);
    if (!head.starts_with(kPngSignature)) return false;
    // Chunks: length, type, data, CRC. The mark is a text chunk before the image data.
    std::size_t at = kPngSignature.size();
    // Eight bytes must remain for length and type, which also keeps the subtraction below from
    // wrapping.
    while (at + 8 <= head.size()) {
        const std::uint32_t length = bigEndian32(head, at);
        const std::string_view type(head.data() + at + 4, 4);
        if (type == "IDAT" || type == "IEND") return false;
        // A chunk running past the bytes read ends the search as unmarked.
        if (length > head.size() - at - 8) return false;
        if (type == "tEXt") {
            const std::string_view data(head.data() + at + 8, length);
            constexpr std::string_view kKeyword{"Software\0", 9};
            if (data.starts_with(kKeyword) && data.substr(kKeyword.size()).starts_with(kPictureSoftware)) return true;
        }
        // The 4 skips the CRC: a 13-byte chunk at 8 puts the next at 33.
        at += 8 + std::size_t{length} + 4;
    }
    return false;
}

bool isViewPage(const std::string& path) {
    // The quote is left open so that text may follow the name.
    return readHead(path, kPageHeadBytes).find("<meta name=\"generator\" content=\"Quellomark") != std::string::npos;
}

void refuseForeignFile(const std::string& path, MadeByCommand madeHere, const std::string& hint) {
    struct stat st {};
    if (statPath(path, st) != 0 || !S_ISREG(st.st_mode)) return;
    if (madeHere(path)) return;
    throw CommandError("will not replace " + path + ": nothing in it shows that quellomark wrote it; move it away " +
                       hint);
}

}  // namespace qm_cli
