/*
 * Inserts a text chunk into finished PNG bytes, directly after the header chunk, without decoding
 * the image.
 */
#include "cli/pictures/picture_mark.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "cli/files/output_marks.h"

namespace qm_cli {

namespace {

void appendBigEndian32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xffu));
}

// Signature (8 bytes) and the header chunk: length, "IHDR", 13 bytes of data, CRC.
constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;

}  // namespace

std::string withPictureMark(std::string png) {
    // The type of the first chunk sits at byte 12, after the 8-byte signature and the 4-byte
    // length.
    if (png.size() < kHeaderEnd || std::string_view(png).substr(12, 4) != "IHDR") return png;
    std::string typeAndData = "tEXt";
    // The explicit length of 9 keeps the zero byte that separates keyword and text.
    typeAndData += std::string_view{"Software\0", 9};
    typeAndData += kPictureSoftware;
    std::string chunk;
    // A chunk's length counts its data alone, without the four type bytes, whereas the CRC below
    // covers both.
    appendBigEndian32(chunk, static_cast<std::uint32_t>(typeAndData.size() - 4));
    chunk += typeAndData;
    const auto* bytes = reinterpret_cast<const Bytef*>(typeAndData.data());
    appendBigEndian32(
        chunk, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(typeAndData.size()))));
    png.insert(kHeaderEnd, chunk);
    return png;
}

}  // namespace qm_cli
