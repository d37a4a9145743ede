/*
 * Turns the live record of a panel into a detached copy that can be read later. takeSnapshot
 * copies the panel's own state, then passes its controls in stored order to controlSnapshot, which
 * has the geometry worked out and fills in the value part that fits the control's kind. The
 * records are only read, so taking a snapshot changes nothing on the panel. findByLabel and
 * visibleControls work on the finished copy alone and return pointers into its controls vector, so
 * those pointers last only while that vector is alive and unchanged.
 */
#include "standin/panels/panel_snapshot.h"

#include <charconv>

#include "standin/panels/item_list_entries.h"
#include "standin/panels/panel_layout.h"
#include "standin/panels/panel_system_impl.h"

namespace standin {

namespace {

// A float field shows six significant digits; the control keeps the exact double.
constexpr int kShownDigits = 6;

// General format drops trailing zeros and switches to an exponent for large values: 0.25 gives
// "0.25", 1234567 gives "1.23457e+06". to_chars writes no terminating NUL, so the string is built
// from the end pointer.
std::string numberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kShownDigits);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
}

ControlSnapshot controlSnapshot(const ControlRecord& control, bool panelOpen) {
    ControlSnapshot out;
    out.index = control.index;
    out.kind = control.kind;
    out.label = control.label;
    out.x = control.x;
    out.y = control.y;
    const ControlGeometry geometry =
        controlGeometry(control.kind, control.label, control.listWidth, control.choiceLabels, control.vertical);
    out.width = geometry.width;
    out.height = geometry.height;
    out.labelWidth = geometry.labelWidth;
    out.fieldWidth = geometry.fieldWidth;
    out.hidden = control.hidden;
    out.ghosted = control.ghosted;
    // On a closed panel this is false for every control, while hidden still tells the control's
    // own state.
    out.visible = panelOpen && !control.hidden;
    out.drawModes = control.drawModes;
    out.hasEvent = control.event != nullptr;
    switch (control.kind) {
        case ControlKind::ItemList:
            out.itemType = control.itemType;
            out.item = control.item;
            out.itemName = listItemName(control.global, control.item);
            for (ListEntry& entry : listEntries(control.global, control.itemType, control.leftOut)) {
                out.entries.push_back(std::move(entry.name));
            }
            out.valueText = control.item == nullptr ? "(none)" : out.itemName;
            break;
        case ControlKind::Choice:
            out.choiceLabels = control.choiceLabels;
            out.choiceIndex = control.choiceIndex;
            // The sign is tested before the cast, since -1 would turn into a huge unsigned value.
            // With three labels, indexes 0 to 2 give a text; -1 or 3 leave it empty.
            if (control.choiceIndex >= 0 &&
                static_cast<std::size_t>(control.choiceIndex) < control.choiceLabels.size()) {
                out.valueText = control.choiceLabels[static_cast<std::size_t>(control.choiceIndex)];
            }
            break;
        case ControlKind::Float:
            out.number = control.number;
            out.valueText = numberText(control.number);
            break;
    }
    return out;
}

}  // namespace

const char* controlKindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::ItemList:
            return "LWListControl";
        case ControlKind::Choice:
            return "ChoiceControl";
        case ControlKind::Float:
            return "FloatControl";
    }
    return "FloatControl";
}

// Only controls with a matching label count down: for labels A, B, A, occurrence 1 skips the first
// A and returns the third control.
const ControlSnapshot* PanelSnapshot::findByLabel(const std::string& label, std::size_t occurrence) const {
    for (const ControlSnapshot& control : controls) {
        if (control.label != label) continue;
        if (occurrence == 0) return &control;
        --occurrence;
    }
    return nullptr;
}

std::vector<const ControlSnapshot*> PanelSnapshot::visibleControls() const {
    std::vector<const ControlSnapshot*> out;
    for (const ControlSnapshot& control : controls) {
        if (control.visible) out.push_back(&control);
    }
    return out;
}

PanelSnapshot takeSnapshot(const PanelRecord& panel) {
    PanelSnapshot out;
    out.title = panel.title;
    out.x = panel.attributes[0];
    out.y = panel.attributes[1];
    out.width = panel.attributes[2];
    out.height = panel.attributes[3];
    out.open = panel.open;
    for (const auto& control : panel.controls)
        out.controls.push_back(controlSnapshot(*control, panel.open));
    return out;
}

}  // namespace standin
