// The modal options panel: the controller and end item pickers and the two stretch fields.
#include "ui/options_panel.h"

#include "host/panel_services.h"
#include "record/solver_instance.h"
#include "services/host_services.h"
#include "services/service_lookup.h"
#include "rig/rig_binding.h"
#include "ui/item_picker.h"
#include "ui/panel_records.h"

namespace qm {

namespace {

constexpr const char* panelTitle = "Quellomark 2.3";
constexpr const char* autoStretchLabel = "Auto Stretch(0-1.0)";
constexpr const char* maxStretchLabel = "Max Stretch(0-1.0)";
// The null entry ends the list; itemsChoice and bonesChoice are the positions of "I" and "B" in
// it.
constexpr const char* const pickerChoiceLabels[] = {"A", "I", "B", nullptr};
constexpr std::intptr_t itemsChoice = 1;
constexpr std::intptr_t bonesChoice = 2;
constexpr int controlsX = 9;
constexpr int controllerPickerY = 8;
constexpr int endPickerY = 33;
constexpr int autoStretchY = 59;
constexpr int maxStretchY = 84;
// Horizontal position, vertical position, width and height of the panel.
constexpr int panelPlacement[] = {1, 10, 269, 98};
constexpr std::int32_t blockingWithCancel = HOST_PANEL_OPEN_BLOCKING | HOST_PANEL_OPEN_CANCEL;

// Held for the duration of one call of openOptions; each call overwrites them.
const HostPanelFuncs* panelServices = nullptr;
HostPanel optionsPanel = nullptr;
HostControl* autoStretchField = nullptr;
HostControl* maxStretchField = nullptr;

HostControl* addFloatField(const char* label) noexcept {
    if (panelServices->addControl == nullptr) return nullptr;
    // The description record is shared, not local, so the type is written before each control is
    // added.
    panelDescription.flt.type = HOST_DESC_FLOAT;
    return panelServices->addControl(optionsPanel, HOST_CONTROL_FLOAT, &panelDescription, label);
}

void placeControl(HostControl* control, int x, int y) noexcept {
    setIntAttribute(control, HOST_CTL_X, x);
    setIntAttribute(control, HOST_CTL_Y, y);
}

void placePanel() noexcept {
    if (panelServices->set == nullptr) return;
    // The attribute code doubles as the index into panelPlacement, so the codes from HOST_PAN_X to
    // HOST_PAN_H must stay consecutive, start at 0 and follow the order of that array.
    for (std::int32_t attribute = HOST_PAN_X; attribute <= HOST_PAN_H; ++attribute) {
        // The service takes the address of a value it could write to, so it gets a copy and not
        // the constant itself.
        int value = panelPlacement[attribute];
        panelServices->set(optionsPanel, attribute, &value);
    }
}

std::int32_t openAndWait() noexcept {
    // Without an open entry the result is 0, which openOptions treats like a cancelled panel:
    // nothing is stored.
    return panelServices->open != nullptr ? panelServices->open(optionsPanel, blockingWithCancel) : 0;
}

void releasePanel() noexcept {
    // The panel is destroyed first, while its handle and the services are still at hand; clearing
    // them afterwards leaves no stale pointers for the next call.
    if (panelServices->destroy != nullptr) panelServices->destroy(optionsPanel);
    panelServices = nullptr;
    optionsPanel = nullptr;
    autoStretchField = nullptr;
    maxStretchField = nullptr;
}

}  // namespace

// Builds the panel, waits for the user and copies the fields back to the instance on confirmation.
// A returned string is an error; nullptr covers confirming, cancelling and a missing instance
// alike.
HostError HOST_CALL openOptions(HostInstance handle) {
    auto* instance = static_cast<SolverInstance*>(handle);
    // A host that hands over no instance gives the panel nothing to edit.
    if (instance == nullptr) return nullptr;

    const HostGlobalFunc lookup = hostServices.lookup;
    panelServices = lookUpService<HostPanelFuncs>(lookup, HOST_PANEL_SERVICES_NAME);
    if (panelServices == nullptr) return "Could not access Panels global!";
    optionsPanel = panelServices->create != nullptr ? panelServices->create(panelTitle, panelServices)
                                                    : nullptr;
    if (optionsPanel == nullptr) {
        // There is no panel to destroy yet, so only the services are dropped and releasePanel is
        // not called.
        panelServices = nullptr;
        return "Could not create requester panel!";
    }

    // Has to come before the pickers are filled, since they start from the controller and end
    // items the instance holds after it. Cancelling the panel does not undo what it sets.
    discoverRig(*instance);

    ItemPicker controllerPicker;
    controllerPicker.build(lookup, panelServices, optionsPanel, controlsX, controllerPickerY,
                           pickerChoiceLabels);
    controllerPicker.setPickedItem(instance->controllerItem, itemsChoice);

    ItemPicker endPicker;
    endPicker.build(lookup, panelServices, optionsPanel, controlsX, endPickerY, pickerChoiceLabels);
    // Without an end item the picker keeps the state build gave it, and bonesChoice is not
    // preselected.
    if (instance->endItem != nullptr) endPicker.setPickedItem(instance->endItem, bonesChoice);

    autoStretchField = addFloatField(autoStretchLabel);
    maxStretchField = addFloatField(maxStretchLabel);
    placeControl(autoStretchField, controlsX, autoStretchY);
    placeControl(maxStretchField, controlsX, maxStretchY);
    setFloatAttribute(autoStretchField, HOST_CTL_VALUE, instance->autoStretch);
    setFloatAttribute(maxStretchField, HOST_CTL_VALUE, instance->maxStretch);
    placePanel();

    // The call blocks, so the fields hold the user's final entries once it returns. They are read
    // before releasePanel destroys the panel they belong to.
    if (openAndWait() != 0) {
        const HostItem controller = controllerPicker.pickedItem();
        const HostItem endItem = endPicker.pickedItem();
        // Both stretch settings are stored whichever controller was picked; the check below guards
        // the two items only.
        instance->autoStretch = floatAttribute(autoStretchField, HOST_CTL_VALUE);
        instance->maxStretch = floatAttribute(maxStretchField, HOST_CTL_VALUE);
        // The root cannot aim at itself: such a pick keeps both earlier items.
        if (controller != instance->rootItem) {
            // The two items change together or not at all: picking the root as controller also
            // discards a new end item.
            instance->controllerItem = controller;
            instance->endItem = endItem;
        }
    }
    // Reached after confirming and cancelling alike, so an opened panel does not outlive the call.
    releasePanel();
    return nullptr;
}

}  // namespace qm
