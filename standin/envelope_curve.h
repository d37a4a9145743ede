// The value of an envelope between two keys: linear, stepped, or the host's smooth spline
// (Kochanek-Bartels with tension, continuity and bias; all zero gives a Catmull-Rom curve).
#pragma once

#include "standin/scene_types.h"

namespace standin {

// The value at time inside the span from k1 to k2 (k1.time <= time <= k2.time, k1.time <
// k2.time). k0 is the key before k1 and k3 the key after k2, each none when there is none. The
// span takes the shape of k2, the key it ends at.
double spanValue(const KeyData* k0, const KeyData& k1, const KeyData& k2, const KeyData* k3, double time);

}  // namespace standin
