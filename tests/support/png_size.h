// The width and height a PNG file's header states, read by hand from its IHDR chunk.
#pragma once

#include <cstdint>
#include <vector>

namespace qm_test {

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline bool readPngSize(const std::vector<unsigned char>& png, PngSize& out) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24) return false;
    for (int i = 0; i < 8; ++i) {
        if (png[i] != signature[i]) return false;
    }
    if (png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') return false;
    auto word = [&png](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               std::uint32_t{png[at + 3]};
    };
    out.width = word(16);
    out.height = word(20);
    return true;
}

}  // namespace qm_test
