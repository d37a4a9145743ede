/*
 * Moves integers, floats and draw requests between the options interface and the host's controls.
 * The four attribute functions share panelValue: each sets the record's kind before the call, and
 * the readers return a plain copy, so a later call cannot change a result already taken.
 */
#include "ui/panel_records.h"

namespace qm {

HostValue panelValue{};
HostControlDesc panelDescription{};

void setIntAttribute(HostControl* control, std::int32_t attribute, std::intptr_t value) noexcept {
    if (control == nullptr || control->set == nullptr) return;
    panelValue.intv.type = HOST_VALUE_INT;
    panelValue.intv.value = value;
    control->set(control, attribute, &panelValue);
}

std::intptr_t intAttribute(HostControl* control, std::int32_t attribute) noexcept {
    if (control == nullptr || control->get == nullptr) return 0;
    panelValue.intv.type = HOST_VALUE_INT;
    // Cleared first because the record still holds the previous call's value: a get that writes
    // nothing then answers 0 instead of that leftover.
    panelValue.intv.value = 0;
    control->get(control, attribute, &panelValue);
    return panelValue.intv.value;
}

void setFloatAttribute(HostControl* control, std::int32_t attribute, double value) noexcept {
    if (control == nullptr || control->set == nullptr) return;
    panelValue.flt.type = HOST_VALUE_FLOAT;
    panelValue.flt.value = value;
    control->set(control, attribute, &panelValue);
}

double floatAttribute(HostControl* control, std::int32_t attribute) noexcept {
    if (control == nullptr || control->get == nullptr) return 0.0;
    panelValue.flt.type = HOST_VALUE_FLOAT;
    panelValue.flt.value = 0.0;
    control->get(control, attribute, &panelValue);
    return panelValue.flt.value;
}

void drawControl(HostControl* control, std::int32_t mode) noexcept {
    if (control != nullptr && control->draw != nullptr) control->draw(control, mode);
}

}  // namespace qm
