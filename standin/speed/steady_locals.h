// The local matrices of items without keys or drivers, each kept with the bits of the motion it
// was made from: such an item has the same motion frame after frame (unless a handler writes it),
// so its matrix is made once. What it saves is counted in docs/standin.md, "Parts that exist for
// speed".
#pragma once

#include <cstring>

#include "standin/item_table.h"
#include "standin/speed/huge_page_allocator.h"
#include "standin/transform.h"

namespace standin {

class SteadyLocals {
public:
    // localMatrix(motion), made again only when the motion's bits differ from the kept ones.
    // Only while nothing is kept: a lane's, in pages of the items it touches.
    void usePages() { kept_.usePages(); }

    Matrix4 of(ItemId item, const ItemMotion& motion) {
        Kept& kept = kept_.at(item);
        if (!kept.made || std::memcmp(&kept.motion, &motion, sizeof motion) != 0) {
            kept.motion = motion;
            kept.local = localMatrix(motion);
            kept.made = true;
        }
        return kept.local;
    }

private:
    struct Kept {
        ItemMotion motion;
        Matrix4 local;
        bool made = false;
    };
    ItemTable<Kept, HugePageAllocator<Kept>> kept_;
};

// Compared as bytes: the motion is fifteen doubles and nothing else.
static_assert(sizeof(ItemMotion) == kChannelsPerItem * sizeof(double));

}  // namespace standin
