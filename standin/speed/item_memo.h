// What the host worked out for an item at one moment (a world matrix, the motion it was made
// from), kept for the queries that soon follow. The evaluation starts these anew after each
// item's handlers, so what is worth keeping is what one rig's queries ask for: a small table
// indexed by the item's id, which stays in the processor's nearest cache however large the scene
// is. An item that meets another's slot is only worked out again. What it gained is in
// docs/standin.md, "Parts that exist for speed".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "standin/scene_types.h"

namespace standin {

template <class Value, std::size_t kSlots>
class ItemMemo {
public:
    // The value kept for the item under `stamp`, or none. Stamps start at 1, so a slot never
    // written answers nothing.
    const Value* find(ItemId item, std::uint64_t stamp) const {
        const std::size_t at = item % kSlots;
        return tags_[at].item == item && tags_[at].stamp == stamp ? &values_[at] : nullptr;
    }
    // The item's slot, to be written now, taken from whatever it held.
    Value& put(ItemId item, std::uint64_t stamp) {
        const std::size_t at = item % kSlots;
        tags_[at] = {stamp, item};
        return values_[at];
    }

private:
    struct Tag {
        std::uint64_t stamp = 0;
        ItemId item = kNone;
    };
    std::array<Tag, kSlots> tags_{};
    std::array<Value, kSlots> values_{};
};

}  // namespace standin
