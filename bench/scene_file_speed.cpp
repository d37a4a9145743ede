// The reading and the writing of one scene file on their own, in this process:
//   qm_scene_file_speed FILE OUT
// prints the file's size, the seconds of Host::loadSceneFile and of Host::saveScene to OUT (a
// piece at a time, as the command writes), and the bytes written. No plug-in is loaded: the
// instances' data is kept and written back as it came.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "standin/host.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE OUT\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    standin::Host host;
    std::string error;
    const auto start = Clock::now();
    if (!host.loadSceneFile(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto loaded = Clock::now();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    const bool saved = host.saveScene(
        [&](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size(); }, error);
    if (std::fclose(out) != 0 || !saved) {
        std::fprintf(stderr, "cannot save: %s\n", error.c_str());
        return 1;
    }
    const auto written = Clock::now();
    const auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("file_bytes %llu\nload_seconds %.3f\nsave_seconds %.3f\nsaved_bytes %llu\n",
                static_cast<unsigned long long>(std::filesystem::file_size(argv[1])), seconds(start, loaded),
                seconds(loaded, written), static_cast<unsigned long long>(std::filesystem::file_size(argv[2])));
    return 0;
}
