// The modal options panel: the controller and end item pickers, the two stretch fields and the
// "Smooth Hand-over" choice.
#include "ui/options_panel.h"

#include "host/panel_services.h"
#include "record/product_names.h"
#include "record/solver_instance.h"
#include "rig/rig_binding.h"
#include "services/service_lookup.h"
#include "ui/item_picker.h"
#include "ui/panel_records.h"

namespace qm {

namespace {

constexpr const char* kPanelTitle = "Quellomark 2.3";
constexpr const char* const kSmoothHandoverChoices[] = {"Off", "On", nullptr};
// The position of "On" in kSmoothHandoverChoices. The setting is both shown and read back through
// it, so the two must change together.
constexpr std::intptr_t kSmoothHandoverOnChoice = 1;
// One label for each list of ItemPicker, in list order, because choice index k shows list k. The
// last entry ends the labels.
constexpr const char* const kPickerChoiceLabels[] = {"A", "I", "B", nullptr};
constexpr std::intptr_t kItemsChoice = 1;
constexpr std::intptr_t kBonesChoice = 2;
// The five rows start at 8, 33, 59, 84 and 109, within the panel height of 123 in kPanelPlacement.
// Another row at the same spacing would start near 134 and need a taller panel.
constexpr int kControlsX = 9;
constexpr int kControllerPickerY = 8;
constexpr int kEndPickerY = 33;
constexpr int kAutoStretchY = 59;
constexpr int kMaxStretchY = 84;
constexpr int kSmoothHandoverY = 109;
// Horizontal position, vertical position, width and height of the panel.
constexpr int kPanelPlacement[] = {1, 10, 269, 123};
constexpr std::int32_t kBlockingWithCancel = HOST_PANEL_OPEN_BLOCKING | HOST_PANEL_OPEN_CANCEL;

// The panel of one call of openOptionsPanel and its two stretch fields; the pickers keep their
// own controls.
struct OptionsPanel {
    // The helpers below test single functions of the service but not this pointer, so
    // openOptionsPanel checks it before calling them.
    const HostPanelFuncs* services = nullptr;
    HostPanel panel = nullptr;
    HostControl* autoStretchField = nullptr;
    HostControl* maxStretchField = nullptr;
    HostControl* smoothHandoverChoice = nullptr;
};

// Answers none when the service cannot add controls. The attribute calls accept that, so callers
// place and fill the field without a test.
HostControl* addFloatField(const OptionsPanel& options, const char* label) noexcept {
    if (options.services->addControl == nullptr) return nullptr;
    panelDescription.flt.type = HOST_DESC_FLOAT;
    return options.services->addControl(options.panel, HOST_CONTROL_FLOAT, &panelDescription, label);
}

void placeControl(HostControl* control, int x, int y) noexcept {
    setIntAttribute(control, HOST_CTL_X, x);
    setIntAttribute(control, HOST_CTL_Y, y);
}

void placePanel(const OptionsPanel& options) noexcept {
    if (options.services->set == nullptr) return;
    // The attribute number doubles as the index into kPanelPlacement, so the attributes from
    // HOST_PAN_X to HOST_PAN_H have to be 0 to 3 in the order of that table.
    for (std::int32_t attribute = HOST_PAN_X; attribute <= HOST_PAN_H; ++attribute) {
        int value = kPanelPlacement[attribute];
        options.services->set(options.panel, attribute, &value);
    }
}

void addStretchFields(OptionsPanel& options, const SolverInstance& instance) noexcept {
    options.autoStretchField = addFloatField(options, kAutoStretchLabel);
    options.maxStretchField = addFloatField(options, kMaxStretchLabel);
    placeControl(options.autoStretchField, kControlsX, kAutoStretchY);
    placeControl(options.maxStretchField, kControlsX, kMaxStretchY);
    setFloatAttribute(options.autoStretchField, HOST_CTL_VALUE, instance.autoStretch);
    setFloatAttribute(options.maxStretchField, HOST_CTL_VALUE, instance.maxStretch);
}

void addSmoothHandoverChoice(OptionsPanel& options, const SolverInstance& instance) noexcept {
    if (options.services->addControl == nullptr) return;
    panelDescription.choice.type = HOST_DESC_CHOICE;
    panelDescription.choice.labels = kSmoothHandoverChoices;
    panelDescription.choice.vertical = 0;
    options.smoothHandoverChoice =
        options.services->addControl(options.panel, HOST_CONTROL_CHOICE, &panelDescription, kSmoothHandoverLabel);
    placeControl(options.smoothHandoverChoice, kControlsX, kSmoothHandoverY);
    setIntAttribute(options.smoothHandoverChoice, HOST_CTL_VALUE,
                    instance.smoothHandover ? kSmoothHandoverOnChoice : 0);
}

std::int32_t openAndWait(const OptionsPanel& options) noexcept {
    // Without an open function the answer is 0, the same as a cancelled panel, so the instance's
    // settings are not overwritten.
    return options.services->open != nullptr ? options.services->open(options.panel, kBlockingWithCancel) : 0;
}

void releasePanel(const OptionsPanel& options) noexcept {
    if (options.services->destroy != nullptr) options.services->destroy(options.panel);
}

}  // namespace

// Works in a fixed order: create the panel, complete the rig, fill the controls from the instance,
// wait for the user, copy the controls back if accepted, destroy the panel. Both error returns
// come before the instance is changed. Cancelling is no error and returns none as well.
HostError openOptionsPanel(const HostServices& services, HostInstance handle) noexcept {
    auto* instance = static_cast<SolverInstance*>(handle);
    // A host that hands over no instance gives the panel nothing to edit.
    if (instance == nullptr) return nullptr;

    const HostGlobalFunc lookup = services.lookup;
    OptionsPanel options;
    options.services = lookUpService<HostPanelFuncs>(lookup, HOST_PANEL_SERVICES_NAME);
    if (options.services == nullptr) return "Could not access Panels global!";
    if (options.services->create != nullptr) {
        options.panel = options.services->create(kPanelTitle, options.services);
    }
    if (options.panel == nullptr) return "Could not create requester panel!";

    // Runs before the pickers are filled so that they open on the items it finds. Those items stay
    // in the instance even if the user cancels, since a cancel only skips the copying back.
    discoverRig(services, *instance);

    // Both pickers are locals whose addresses the controls keep as event data. They stay valid
    // because the panel is destroyed before this function returns.
    ItemPicker controllerPicker;
    controllerPicker.build(lookup, options.services, options.panel, kControlsX, kControllerPickerY,
                           kPickerChoiceLabels);
    controllerPicker.setPickedItem(instance->controllerItem, kItemsChoice);

    ItemPicker endPicker;
    endPicker.build(lookup, options.services, options.panel, kControlsX, kEndPickerY, kPickerChoiceLabels);
    // Without an end item the picker stays as build left it, on list 0. The controller picker
    // above switches to its list even when there is no controller.
    if (instance->endItem != nullptr) endPicker.setPickedItem(instance->endItem, kBonesChoice);

    addStretchFields(options, *instance);
    addSmoothHandoverChoice(options, *instance);
    placePanel(options);

    if (openAndWait(options) != 0) {
        // Both picks are read into locals first, because the test on the controller below decides
        // whether either is stored.
        const HostItem controller = controllerPicker.pickedItem();
        const HostItem endItem = endPicker.pickedItem();
        instance->autoStretch = floatAttribute(options.autoStretchField, HOST_CTL_VALUE);
        instance->maxStretch = floatAttribute(options.maxStretchField, HOST_CTL_VALUE);
        // A choice the panel service could not add keeps the setting.
        if (options.smoothHandoverChoice != nullptr)
            instance->smoothHandover =
                intAttribute(options.smoothHandoverChoice, HOST_CTL_VALUE) == kSmoothHandoverOnChoice;
        // The root cannot aim at itself: such a pick keeps both earlier items.
        if (controller != instance->rootItem) {
            // The two items are stored together or not at all. The stretch values and the
            // hand-over setting have been taken by now, even when the pick is refused.
            instance->controllerItem = controller;
            instance->endItem = endItem;
        }
    }
    // Reached after accepting and cancelling alike, and only once the control values have been
    // read.
    releasePanel(options);
    return nullptr;
}

}  // namespace qm
