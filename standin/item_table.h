// A value for each item an evaluation state writes (standin/host_impl.h), in one of two layouts.
// Flat, indexed by the item's id, for the host's own evaluation, which reaches items all over the
// scene. Paged, for a lane (Host::Lane): a lane touches only the items of its groups' trees, so its
// values lie in pages of kPageItems items, each made when an item of it is first written; a lane
// over a few rigs of a scene of a million items then holds a few pages, not a million values. Both
// answer a lookup of an item below the flat size by the same index, so the host's own evaluation
// pays nothing for the pages. A value never written is T{}.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "standin/scene_types.h"

namespace standin {

template <class T, class FlatAllocator = std::allocator<T>>
class ItemTable {
public:
    static constexpr std::size_t kPageItems = 64;

    // Only while nothing is written: a lane's table.
    void usePages() { paged_ = true; }

    // The item's value, or none when the table never reached the item.
    T* find(ItemId item) {
        if (item < flat_.size()) return &flat_[item];
        return paged_ ? pagedValue(item) : nullptr;
    }
    const T* find(ItemId item) const { return const_cast<ItemTable*>(this)->find(item); }

    // The item's value, to be written now, made T{} when it is new.
    T& at(ItemId item) {
        if (item < flat_.size()) return flat_[item];
        if (!paged_) {
            flat_.resize(static_cast<std::size_t>(item) + 1);
            return flat_[item];
        }
        const std::size_t page = item / kPageItems;
        if (page >= pages_.size()) pages_.resize(page + 1);
        if (!pages_[page]) pages_[page] = std::make_unique<Page>();
        return (*pages_[page])[item % kPageItems];
    }

    // f(item, value) for every value the table holds, written or not, in the order of the items.
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t i = 0; i < flat_.size(); ++i)
            f(static_cast<ItemId>(i), flat_[i]);
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            if (!pages_[p]) continue;
            for (std::size_t k = 0; k < kPageItems; ++k)
                f(static_cast<ItemId>(p * kPageItems + k), (*pages_[p])[k]);
        }
    }

private:
    using Page = std::array<T, kPageItems>;

    T* pagedValue(ItemId item) {
        const std::size_t page = item / kPageItems;
        if (page >= pages_.size() || !pages_[page]) return nullptr;
        return &(*pages_[page])[item % kPageItems];
    }

    bool paged_ = false;
    std::vector<T, FlatAllocator> flat_;  // empty while paged_
    std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace standin
