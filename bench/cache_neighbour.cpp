// Stands in for other work that shares the processor's last-level cache: it adds one to a word of
// a random line of its own buffer, over and over, until it is stopped. Started beside a benchmark
// it shows how the benchmark's figures hold up when its lines are pushed out of the shared cache
// by something it does not control, as on a busy machine.
//   qm_cache_neighbour [MEBIBYTES]   (24 by default)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const long mebibytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 24;
    if (argc > 2 || mebibytes <= 0 || mebibytes > 65536) {
        std::fprintf(stderr, "usage: %s [MEBIBYTES]\n", argv[0]);
        return 2;
    }
    constexpr std::size_t kWordsPerLine = 64 / sizeof(std::uint64_t);
    const std::size_t lines = static_cast<std::size_t>(mebibytes) * 1024 * 1024 / 64;
    std::vector<std::uint64_t> buffer(lines * kWordsPerLine, 0);
    // Volatile, so that the compiler keeps every store: the point is the traffic.
    volatile std::uint64_t* words = buffer.data();
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (;;) {
        // xorshift64: cheap, and its lines follow no pattern a hardware prefetcher could learn.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        volatile std::uint64_t& word = words[(state % lines) * kWordsPerLine];
        word = word + 1;
    }
}
