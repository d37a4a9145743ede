// The value and description records that every control of the options interface shares, and
// the control calls that go through them.
#pragma once

#include <cstdint>

#include "host/panel_services.h"

namespace qm {

// One record of each at module level, serving one panel call at a time: every use fills the
// record immediately before the host call that reads it and takes the result out right after.
// The value record carries the integer kind (item ids, positions, widths, choice indices,
// event functions and their data) as well as the float kind (the stretch values).
extern HostValue panelValue;
extern HostControlDesc panelDescription;

// A control that the panel service could not add is none; every call below then does nothing
// and reads answer 0, so a missing control never takes a call through a null pointer.
void setIntAttribute(HostControl* control, std::int32_t attribute, std::intptr_t value) noexcept;
std::intptr_t intAttribute(HostControl* control, std::int32_t attribute) noexcept;
void setFloatAttribute(HostControl* control, std::int32_t attribute, double value) noexcept;
double floatAttribute(HostControl* control, std::int32_t attribute) noexcept;
void drawControl(HostControl* control, std::int32_t mode) noexcept;

}  // namespace qm
