// An allocator for the long tables of the scene and the host (a record per item, envelope,
// channel span or key). An evaluation reads a few records of each rig in turn, so with many rigs
// it touches a page of each table per rig, more pages than the processor's address translation
// keeps at once. A table of 2 MiB or more is therefore placed on a 2 MiB boundary and Linux is
// asked to back it with huge pages (advice only: where they are off, nothing changes). Smaller
// tables are the heap's as usual. What it gained is in docs/standin.md, "Parts that exist for
// speed".
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace standin {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kHugePageBytes) {
            if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
                return static_cast<T*>(::operator new (bytes, std::align_val_t{alignof(T)}));
            else
                return static_cast<T*>(::operator new(bytes));
        }
        void* memory = ::operator new (bytes, std::align_val_t{kHugePageBytes});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(memory, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(memory);
    }

    void deallocate(T* table, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kHugePageBytes) {
            ::operator delete (table, std::align_val_t{kHugePageBytes});
        } else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            ::operator delete (table, std::align_val_t{alignof(T)});
        } else {
            ::operator delete(table);
        }
    }

    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

// A table of the kind above.
template <class T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;

}  // namespace standin
