// What a panel of the stand-in panel system looks like at one moment: its title and placement,
// and each control with its place, its visibility and its value. Snapshots are plain copies:
// they stay valid after the panel is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_types.h"

namespace standin {

enum class ControlKind { ItemList, Choice, Float };

// The kind as the panel service spells it: "LWListControl", "ChoiceControl", "FloatControl".
const char* controlKindName(ControlKind kind);

struct ControlSnapshot {
    std::size_t index = 0;  // position on the panel, in the order the controls were added
    ControlKind kind = ControlKind::Float;
    std::string label;
    int x = 0;
    int y = 0;
    int width = 0;  // the whole control, label included, as attribute 2 reports it
    int height = 0;
    int labelWidth = 0;  // the label's part of the width, left of the field
    int fieldWidth = 0;  // the field (list, number field or the row of buttons)
    bool hidden = false;  // drawn with mode 0 and not drawn with mode 1 since
    bool ghosted = false;  // drawn with mode 2: shown, but the user cannot change it
    bool visible = false;  // on screen: the panel is open and the control is not hidden
    std::vector<std::int32_t> drawModes;  // every draw call, oldest first
    bool hasEvent = false;  // an event function is set (attribute 14)

    // Item lists.
    std::int32_t itemType = 0;  // 5 all items, 0 objects, 1 lights, 2 cameras, 3 bones
    HostItem item = nullptr;  // the picked item, none for nothing
    std::string itemName;  // its name; empty for none or an item the scene does not know
    std::vector<std::string> entries;  // names of the items the list offers, in list order

    // Choice controls.
    std::vector<std::string> choiceLabels;
    std::intptr_t choiceIndex = 0;

    // Float fields.
    double number = 0.0;

    // The value as the control shows it: the item's name or "(none)", the selected choice
    // label (empty when the index selects no button), or the number to six significant digits.
    std::string valueText;
};

struct PanelSnapshot {
    std::string title;
    std::string tag;  // the name given by the snapshot action that took it, if any
    int x = 0;  // panel attributes 0 to 3
    int y = 0;
    int width = 0;
    int height = 0;
    bool open = false;
    std::vector<ControlSnapshot> controls;

    // The occurrence-th control (0 the first) with exactly this label, or none.
    const ControlSnapshot* findByLabel(const std::string& label, std::size_t occurrence = 0) const;
    std::vector<const ControlSnapshot*> visibleControls() const;
};

// One call of a control's operations, or an event the panel system sent to the plug-in.
struct PanelCall {
    enum class Op { Draw, Get, Set, Event };
    Op op = Op::Draw;
    std::size_t control = 0;  // index of the control on the panel
    std::int32_t code = 0;  // draw mode or attribute number
    bool floatRecord = false;  // the value record was of the float kind
    std::intptr_t intValue = 0;  // Set: the value given; Get: the value answered
    double floatValue = 0.0;
};

}  // namespace standin
