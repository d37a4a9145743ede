/*
 * Reads the first bytes of a file offered as a plug-in and turns them into a description and a yes
 * or no on whether this build takes it. ELF and PE heads go on to a reader of their header fields,
 * which names type and processor through one shared table; other contents get a fixed phrase and a
 * no. The native machine numbers are fixed at compile time, and both the yes and the text about
 * what this build loads rest on them. No state is kept between calls.
 */
#include "standin/module_file_kind.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

namespace standin {

namespace {

// A header that starts beyond these bytes is not seen.
constexpr std::size_t kHeadBytes = 4096;

// ELF and PE machine numbers for the processors a plug-in file is likely built for.
struct Machine {
    unsigned elf;
    unsigned pe;
    const char* name;
    // 0 where the machine number alone does not settle the width; machineName then uses the width
    // its caller passes.
    int bits;
};
constexpr Machine kMachines[] = {
    {3, 0x14c, "x86", 32},      {62, 0x8664, "x86-64", 64}, {40, 0x1c4, "ARM", 32},
    {183, 0xaa64, "ARM64", 64}, {243, 0, "RISC-V", 0},      {8, 0x166, "MIPS", 0},
    {20, 0x1f0, "PowerPC", 32}, {21, 0, "PowerPC64", 64},   {22, 0, "IBM Z", 64},
};

#if defined(__x86_64__) || defined(_M_X64)
constexpr unsigned kNativeElf = 62, kNativePe = 0x8664;
#elif defined(__i386__) || defined(_M_IX86)
constexpr unsigned kNativeElf = 3, kNativePe = 0x14c;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr unsigned kNativeElf = 183, kNativePe = 0xaa64;
#elif defined(__arm__) || defined(_M_ARM)
constexpr unsigned kNativeElf = 40, kNativePe = 0x1c4;
#else
constexpr unsigned kNativeElf = 0, kNativePe = 0;  // not told apart: left to the system loader
#endif
constexpr int kNativeBits = sizeof(void*) == 8 ? 64 : 32;

std::string machineName(unsigned number, bool elf, int bits) {
    for (const Machine& m : kMachines) {
        // A 0 in the table means no number in that format, so a file's 0 must not match it. ELF
        // machine 243 with 64 bits gives "RISC-V, 64-bit".
        if ((elf ? m.elf : m.pe) == number && number != 0)
            return std::string(m.name) + ", " + std::to_string(m.bits ? m.bits : bits) + "-bit";
    }
    return std::string("machine ") + std::to_string(number) + ", " + std::to_string(bits) + "-bit";
}

// Up to four bytes as a number, or 0 when they do not all lie within the bytes. The most
// significant byte is taken first: little-endian 3e 00 is read from its end, 0x00 and then 0x3e,
// giving 62.
unsigned readWord(std::string_view bytes, std::size_t at, std::size_t size, bool bigEndian) {
    // Offsets come from the file: compared so that none can wrap.
    if (size > bytes.size() || at > bytes.size() - size) return 0;
    unsigned value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned byte = static_cast<unsigned char>(bytes[bigEndian ? at + i : at + size - 1 - i]);
        value = (value << 8) | byte;
    }
    return value;
}

ModuleFileKind identifyElf(std::string_view head) {
    // Byte 4 of an ELF file tells the width and byte 5 the byte order, which must be known before
    // the two-byte fields at 16 and 18 are read. A head cut short yields type 0, so it is called a
    // "file" and is not loadable.
    const int bits = head.size() > 4 && head[4] == 2 ? 64 : 32;
    const bool bigEndian = head.size() > 5 && head[5] == 2;
    const unsigned type = readWord(head, 16, 2, bigEndian);
    const unsigned machine = readWord(head, 18, 2, bigEndian);
    const char* typeName = type == 3   ? "shared library"
                           : type == 2 ? "executable"
                           : type == 1 ? "object file"
                           : type == 4 ? "core dump"
                                       : "file";
    ModuleFileKind kind;
    kind.description = std::string("an ELF ") + typeName + " (" + machineName(machine, true, bits) + ")";
#if defined(_WIN32)
    (void)bigEndian;
    kind.loadable = false;
#else
    const bool nativeOrder = !bigEndian;  // every processor told apart above is little-endian
    kind.loadable = type == 3 && bits == kNativeBits && nativeOrder && (kNativeElf == 0 || machine == kNativeElf);
#endif
    return kind;
}

ModuleFileKind identifyPe(std::string_view head) {
    ModuleFileKind kind;
    // The file's offset of its Windows header, any 32-bit value: it and the 24 bytes read from it
    // must lie within the head, compared in size_t without wrapping.
    constexpr std::size_t kPeHeaderBytes = 24;
    const std::size_t headerAt = readWord(head, 0x3c, 4, false);
    // A head too short for the offset field gives 0 and ends here too. The signature is compared
    // with an explicit length of 4, as a plain literal would stop at its first zero byte.
    if (headerAt == 0 || head.size() < kPeHeaderBytes || headerAt > head.size() - kPeHeaderBytes ||
        head.substr(headerAt, 4) != std::string_view("PE\0\0", 4)) {
        kind.description = "a DOS program (MZ) without a Windows header";
        return kind;
    }
    const unsigned machine = readWord(head, headerAt + 4, 2, false);
    // The flags lie 18 bytes into the COFF header, which follows the 4-byte signature; 0x2000
    // marks a DLL.
    const unsigned characteristics = readWord(head, headerAt + 22, 2, false);
    const bool dll = (characteristics & 0x2000) != 0;
    const int bits = machine == 0x8664 || machine == 0xaa64 ? 64 : 32;
    kind.description =
        std::string(dll ? "a Windows DLL" : "a Windows program") + " (PE, " + machineName(machine, false, bits) + ")";
#if defined(_WIN32)
    kind.loadable = dll && (kNativePe == 0 || machine == kNativePe);
#else
    (void)kNativePe;
    kind.loadable = false;
#endif
    return kind;
}

bool looksLikeText(std::string_view head) {
    // Bytes from 0x80 up pass, so UTF-8 and Latin-1 both count as text; a zero byte does not.
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t' && byte != '\f') return false;
    }
    return true;
}

}  // namespace

ModuleFileKind identifyModuleFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {false, std::string("a file that cannot be read (") + std::strerror(errno) + ")"};
    std::string head(kHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the head ends the read early, and gcount tells how much of the buffer is
    // real.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string_view bytes(head);
    if (bytes.empty()) return {false, "an empty file"};
    // The literal is split because E is a hexadecimal digit and would be taken into the \x7f
    // escape.
    if (bytes.substr(0, 4) ==
        "\x7f"
        "ELF")
        return identifyElf(bytes);
    if (bytes.substr(0, 2) == "MZ") return identifyPe(bytes);
    // Read in one fixed order, so the list holds the 32-bit and 64-bit magics in both byte orders.
    const unsigned magic = readWord(bytes, 0, 4, true);
    if (magic == 0xfeedface || magic == 0xfeedfacf || magic == 0xcefaedfe || magic == 0xcffaedfe || magic == 0xcafebabe)
        return {false, "a Mach-O file (macOS)"};
    if (bytes.substr(0, 8) == "!<arch>\n") return {false, "a static library archive"};
    if (bytes.substr(0, 4) == std::string_view("PK\3\4", 4)) return {false, "a ZIP archive"};
    // Asked before the text test, which a script would pass as well.
    if (bytes.substr(0, 2) == "#!") return {false, "a script"};
    if (looksLikeText(bytes)) return {false, "a text file"};
    return {false, "a file of unknown content"};
}

std::string loadableModuleKind() {
#if defined(_WIN32)
    return "Windows DLLs (PE, " + machineName(kNativePe, false, kNativeBits) + ")";
#else
    return "ELF shared libraries (" + machineName(kNativeElf, true, kNativeBits) + ")";
#endif
}

}  // namespace standin
