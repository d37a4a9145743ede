// The largest scene file the loader takes, from the memory this process may have.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "standin/parallel_tasks.h"
#include "standin/scene_file.h"

#if defined(_WIN32)
#include "standin/windows_headers.h"
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace standin {

namespace {

std::uint64_t usableMemoryBytes() {
    std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // The physical memory, and the address space of the process (2 or 4 GiB for a 32-bit one).
    if (GlobalMemoryStatusEx(&status) != 0)
        bytes = std::min<std::uint64_t>(status.ullTotalPhys, status.ullTotalVirtual);
#else
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    // A limit the user set on the address space or the heap counts as well.
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
    }
    if constexpr (sizeof(void*) == 4) bytes = std::min<std::uint64_t>(bytes, std::uint64_t{1} << 32);
#endif
    return bytes;
}

}  // namespace

std::size_t fileThreadMemoryLimit() {
    // A thread of the reading holds a parser's buffers for a piece of 1 MiB (some 16 MiB) and its
    // stack (8 MiB); the threads together take at most a thirty-second of the memory, so that
    // a file near the size limit still loads beside them (one thread in 1 GiB).
    constexpr std::uint64_t kBytesPerThread = std::uint64_t{32} << 20;
    return static_cast<std::size_t>(std::min<std::uint64_t>(usableMemoryBytes() / 32 / kBytesPerThread, 1024));
}

std::string sceneFileTooLargeText(std::uint64_t limit) {
    return "larger than " + std::to_string(limit) + " bytes, a quarter of the memory this process may have";
}

std::uint64_t sceneFileByteLimit() {
    // Loading holds the text and the scene made of it, each about the file's size when keys are
    // most of it, and the command's other work needs room beside them: a quarter of the memory.
    return usableMemoryBytes() / kMemoryPerSceneFileByte;
}

}  // namespace standin
