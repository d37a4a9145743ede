// Counting heap allocations: allocation_counter.cpp replaces the global operator new and
// operator delete of the executable it is compiled into (it must be a source of the executable,
// not of a library). A plug-in file loaded into that executable allocates through them too.
#pragma once

#include <cstdint>

namespace qm_test {

// The Win32 plug-in file carries its own C++ runtime, whose operator new an executable cannot
// replace: there the counts hold the host's allocations only.
#if defined(_WIN32)
inline constexpr bool kSeesPluginAllocations = false;
#else
inline constexpr bool kSeesPluginAllocations = true;
#endif

struct AllocationCounts {
    std::uint64_t all = 0;  // every allocation while counting
    std::uint64_t plugin = 0;  // those made outside the host's marked code (host_marks.h)
    std::int64_t live = 0;  // blocks allocated minus blocks released, since counting began
};

// Starts counting from zero.
void startCounting() noexcept;
// Stops counting and returns what was counted since startCounting.
AllocationCounts stopCounting() noexcept;
// What was counted so far, counting going on.
AllocationCounts countedSoFar() noexcept;

// Counts the allocations of one stretch of code.
template <class Fn>
AllocationCounts countAllocations(Fn&& fn) {
    startCounting();
    fn();
    return stopCounting();
}

}  // namespace qm_test
