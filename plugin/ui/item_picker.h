// The composite item picker: three item lists stacked on one spot ("All  ", "Items", "Bone ")
// and a row of choice buttons beside them that selects which list is shown. Whatever is picked
// in the shown list is copied into the two hidden ones, so the picker holds one item whichever
// list is shown.
#pragma once

#include <array>
#include <cstdint>

#include "host/host_types.h"
#include "host/panel_services.h"

namespace qm {

inline constexpr int kPickerListCount = 3;

struct ItemPicker {
    // Controls owned by the panel; the picker only refers to them. Choice index k shows list k.
    std::array<HostControl*, kPickerListCount> lists{};
    HostControl* choice = nullptr;

    // Adds the three lists and the choice control (labels ended by none) to the panel at x, y
    // and connects their event functions. Afterwards the choice stands at 0 and only list 0
    // is shown. The picker must stay where it is while the panel lives: the controls' event
    // data points at it.
    void build(HostGlobalFunc global, const HostPanelFuncs* panels, HostPanel panel, int x, int y,
               const char* const* choiceLabels) noexcept;
    // Selects the choice index, shows its list and, unless the item is none, gives the item to
    // all three lists.
    void setPickedItem(HostItem item, std::intptr_t choiceIndex) noexcept;
    // The value of the list that the current choice shows; none when nothing is picked there.
    HostItem pickedItem() const noexcept;
};

// Shows list k and hides the two others; an index other than 0 or 1 shows list 2.
void showPickerList(const ItemPicker& picker, std::intptr_t choiceIndex) noexcept;
// Event function of the choice control; data is the ItemPicker.
void HOST_CALL onPickerChoice(HostControl* control, void* picker) noexcept;
// Event function of each of the three lists; data is the ItemPicker.
void HOST_CALL onPickerList(HostControl* control, void* picker) noexcept;

}  // namespace qm
