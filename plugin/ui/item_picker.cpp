/*
 * Creates the picker's controls through the panel service and keeps them in step with two event
 * functions. build adds and places the controls, then connects them. After that a choice event
 * only switches which list is visible, while a list event copies the item to the other lists. The
 * picked item is held by the controls alone, so pickedItem has to be called while the panel still
 * exists.
 */
#include "ui/item_picker.h"

#include "ui/panel_records.h"

namespace qm {

namespace {

struct PickerListLook {
    const char* label;  // the trailing blanks are part of the label
    std::int32_t itemType;
    std::int32_t width;
};

// The position in this table is the choice index that shows the list, so a new order here also
// needs the callers' labels and start indices changed.
constexpr std::array<PickerListLook, kPickerListCount> kPickerLists{{
    {"All  ", HOST_ITEM_LIST_ALL, 160},
    {"Items", HOST_ITEM_OBJECT, 154},
    {"Bone ", HOST_ITEM_BONE, 152},
}};

constexpr const char* kChoiceLabel = "      ";
// The choice control begins this far to the left of the right end of list 0.
constexpr int kChoiceOverlap = 20;

// The list a choice index shows: 0 and 1 their own, any other index list 2.
std::size_t shownList(std::intptr_t choiceIndex) noexcept {
    // Testing before the cast keeps a negative index from becoming a huge unsigned one: -1 gives
    // list 2, as 7 does, so the result is always a valid index into lists.
    return choiceIndex == 0 || choiceIndex == 1 ? static_cast<std::size_t>(choiceIndex) : 2;
}

HostControl* addItemList(HostGlobalFunc global, const HostPanelFuncs* panels, HostPanel panel,
                         const PickerListLook& look) noexcept {
    panelDescription.itemList.type = HOST_DESC_ITEM_LIST;
    panelDescription.itemList.global = global;
    panelDescription.itemList.itemType = look.itemType;
    panelDescription.itemList.list = nullptr;
    panelDescription.itemList.count = 0;
    panelDescription.itemList.width = look.width;
    return panels->addControl(panel, HOST_CONTROL_ITEM_LIST, &panelDescription, look.label);
}

HostControl* addChoice(const HostPanelFuncs* panels, HostPanel panel, const char* const* labels) noexcept {
    panelDescription.choice.type = HOST_DESC_CHOICE;
    panelDescription.choice.labels = labels;
    panelDescription.choice.vertical = 0;
    return panels->addControl(panel, HOST_CONTROL_CHOICE, &panelDescription, kChoiceLabel);
}

void connectEvent(HostControl* control, ItemPicker* picker, HostControlEventFunc event) noexcept {
    // The picker is attached before the event function, so a handler that runs at once already
    // finds its data.
    setIntAttribute(control, HOST_CTL_USERDATA, reinterpret_cast<std::intptr_t>(picker));
    setIntAttribute(control, HOST_CTL_EVENT, reinterpret_cast<std::intptr_t>(event));
}

}  // namespace

void ItemPicker::build(HostGlobalFunc global, const HostPanelFuncs* panels, HostPanel panel, int x, int y,
                       const char* const* choiceLabels) noexcept {
    if (panels == nullptr || panels->addControl == nullptr) return;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        lists[k] = addItemList(global, panels, panel, kPickerLists[k]);
    }
    choice = addChoice(panels, panel, choiceLabels);

    for (std::size_t k = 0; k < lists.size(); ++k) {
        setIntAttribute(lists[k], HOST_CTL_X, x);
        setIntAttribute(lists[k], HOST_CTL_Y, y);
        if (k != 0) drawControl(lists[k], HOST_DRAW_HIDE);
    }
    setIntAttribute(choice, HOST_CTL_VALUE, 0);

    // The choice is placed by the width the host reports for list 0, not by the width asked for:
    // with 200 reported and x at 9 it starts at 189.
    const std::intptr_t listWidth = intAttribute(lists[0], HOST_CTL_W);
    setIntAttribute(choice, HOST_CTL_X, listWidth + x - kChoiceOverlap);
    setIntAttribute(choice, HOST_CTL_Y, y);

    // Connected last, so nothing set above can reach a handler while the picker is half built.
    for (HostControl* list : lists)
        connectEvent(list, this, onPickerList);
    connectEvent(choice, this, onPickerChoice);
}

void ItemPicker::setPickedItem(HostItem item, std::intptr_t choiceIndex) noexcept {
    setIntAttribute(choice, HOST_CTL_VALUE, choiceIndex);
    showPickerList(*this, choiceIndex);
    if (item == nullptr) return;
    for (HostControl* list : lists) {
        setIntAttribute(list, HOST_CTL_VALUE, reinterpret_cast<std::intptr_t>(item));
    }
}

HostItem ItemPicker::pickedItem() const noexcept {
    const std::size_t shown = shownList(intAttribute(choice, HOST_CTL_VALUE));
    return reinterpret_cast<HostItem>(intAttribute(lists[shown], HOST_CTL_VALUE));
}

void showPickerList(const ItemPicker& picker, std::intptr_t choiceIndex) noexcept {
    const std::size_t shown = shownList(choiceIndex);
    for (std::size_t k = 0; k < picker.lists.size(); ++k) {
        drawControl(picker.lists[k], k == shown ? HOST_DRAW_SHOW : HOST_DRAW_HIDE);
    }
}

void HOST_CALL onPickerChoice(HostControl* control, void* picker) noexcept {
    if (picker == nullptr) return;
    showPickerList(*static_cast<const ItemPicker*>(picker), intAttribute(control, HOST_CTL_VALUE));
    // The choice overlaps the end of list 0, so it is redrawn after the lists have been shown and
    // hidden.
    drawControl(control, HOST_DRAW_REFRESH);
}

void HOST_CALL onPickerList(HostControl* /*control*/, void* data) noexcept {
    if (data == nullptr) return;
    const auto& picker = *static_cast<const ItemPicker*>(data);
    // The item comes from the shown list, not from the control that sent the event: with choice 1,
    // list 1 is read and lists 0 and 2 are written.
    const std::size_t shown = shownList(intAttribute(picker.choice, HOST_CTL_VALUE));
    const std::intptr_t item = intAttribute(picker.lists[shown], HOST_CTL_VALUE);
    for (std::size_t k = 0; k < picker.lists.size(); ++k) {
        if (k != shown) setIntAttribute(picker.lists[k], HOST_CTL_VALUE, item);
    }
}

}  // namespace qm
