// Structural comparison of two scenes, key values to the bit.
#pragma once

#include <string>

#include "standin/scene.h"

namespace standin_test {

// The first difference between a and b as one line, or empty when they are the same.
std::string sceneDifference(const standin::Scene& a, const standin::Scene& b);

}  // namespace standin_test
