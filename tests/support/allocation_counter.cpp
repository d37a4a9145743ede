/*
 * Replaces the global allocation operators so that a test can count heap use between two calls.
 * The operators at the end pass into four helpers, a plain and an aligned pair, which note the
 * event and then use the C runtime. The notes change shared counters only while counting is on.
 * Allocations are also split by whether the host's marked code is running.
 */
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif

#include "support/host_marks.h"

namespace qm_test {

namespace {

// Constant-initialised, so allocations made before main already find counting switched off.
bool g_counting = false;
AllocationCounts g_counts;

void noteAllocation() noexcept {
    if (!g_counting) return;
    ++g_counts.all;
    ++g_counts.live;
    if (!insideHost()) ++g_counts.plugin;
}

// Releasing null frees nothing and isn't counted. A block allocated before counting began still
// lowers the number when freed during it, so live can fall below zero.
void noteRelease(void* p) noexcept {
    if (g_counting && p != nullptr) --g_counts.live;
}

void* allocate(std::size_t size) {
    noteAllocation();
    // malloc(0) may return null, which would look like failure here, while operator new must
    // return a real pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    noteAllocation();
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    // Such blocks must go back through _aligned_free, which is why aligned memory has its own
    // release function.
    if (void* p = _aligned_malloc(size == 0 ? 1 : size, align)) return p;
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // For 20 bytes at alignment 16 the size becomes 35 / 16 * 16 = 32. A size of 0 stays 0 and is
    // replaced by one full alignment.
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
#endif
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    noteRelease(p);
    std::free(p);
}

void releaseAligned(void* p) noexcept {
    noteRelease(p);
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace

void startCounting() noexcept {
    // Cleared before counting is switched on, so nothing from an earlier run is carried over.
    g_counts = AllocationCounts{};
    g_counting = true;
}

AllocationCounts stopCounting() noexcept {
    g_counting = false;
    return g_counts;
}

AllocationCounts countedSoFar() noexcept { return g_counts; }

}  // namespace qm_test

void* operator new(std::size_t size) { return qm_test::allocate(size); }
void* operator new[](std::size_t size) { return qm_test::allocate(size); }
// The nothrow forms may not let an exception out, so bad_alloc is turned into the null their
// callers test for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return qm_test::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return qm_test::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return qm_test::allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return qm_test::allocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return qm_test::allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return qm_test::allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Plain, array, sized and nothrow forms share one release because their counterparts share one
// allocate; the size isn't needed.
void operator delete(void* p) noexcept { qm_test::release(p); }
void operator delete[](void* p) noexcept { qm_test::release(p); }
void operator delete(void* p, std::size_t) noexcept { qm_test::release(p); }
void operator delete[](void* p, std::size_t) noexcept { qm_test::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qm_test::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qm_test::release(p); }
// Aligned forms must stay paired with allocateAligned, as the two kinds of block are freed
// differently on Windows.
void operator delete(void* p, std::align_val_t) noexcept { qm_test::releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { qm_test::releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { qm_test::releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { qm_test::releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { qm_test::releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { qm_test::releaseAligned(p); }
