// The panel system's metrics: how wide a label is and how large each kind of control is. Text
// is measured with the advance widths of DejaVu Sans at 10 units, so that the layout is the
// same with and without the picture renderer, which draws with that font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "standin/panels/panel_snapshot.h"

namespace standin {

inline constexpr double kPanelFontSize = 10.0;
inline constexpr int kControlHeight = 13;
inline constexpr int kLabelGap = 6;  // between a label and its field
inline constexpr int kFloatFieldWidth = 64;  // a float field's width; its description has none
inline constexpr int kChoiceButtonPadding = 8;
inline constexpr int kChoiceButtonMinWidth = 16;
inline constexpr int kListArrowWidth = 11;  // the drop-down button at the right of a list field
inline constexpr int kMaxExtent = 8192;  // positions and sizes are kept within +-kMaxExtent

// Width of the text in panel units, rounded up.
int textWidth(std::string_view text);
// The label's part of a control: its text and the gap, or nothing for an empty label.
int labelAreaWidth(std::string_view label);
int choiceButtonWidth(std::string_view label);

struct ControlGeometry {
    int labelWidth = 0;
    int fieldWidth = 0;
    int width = 0;
    int height = 0;
};

// listFieldWidth is an item list's width from its description; vertical stacks the buttons of
// a choice control.
ControlGeometry controlGeometry(ControlKind kind, std::string_view label, int listFieldWidth,
                                const std::vector<std::string>& choiceLabels, bool vertical);

}  // namespace standin
