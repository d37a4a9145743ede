// The limb an instance drives, read from the host: which items it uses and how they hang together.
#pragma once

#include "standin/host.h"

namespace qm_cli {

struct LimbChain {
    standin::ItemId root = standin::kNone;
    standin::ItemId upper = standin::kNone;  // parent of the middle bone
    standin::ItemId middle = standin::kNone;  // parent of the end item
    standin::ItemId end = standin::kNone;
    standin::ItemId controller = standin::kNone;
    // The end item is the great-grandchild of the root and both limb bones have a length.
    bool complete = false;
    double len0 = 0.0;  // rest length of the upper bone
    double len1 = 0.0;  // rest length of the middle bone

    double restLength() const { return len0 + len1; }
};

// The controller and end item the instance reports through its used-items entry; when it names
// no controller, the end item's name from its data block stands in.
LimbChain limbChainOf(standin::Host& host, standin::InstanceId instance, standin::ItemId root);

}  // namespace qm_cli
