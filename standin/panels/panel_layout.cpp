/*
 * Computes control sizes from label text with a fixed table of advance widths, so no font or
 * drawing context is needed. Labels and choice buttons are measured by textWidth, and
 * controlGeometry combines those widths with the fixed field sizes. Results are capped at
 * kMaxExtent at each stage, which keeps the sums within int.
 */
#include "standin/panels/panel_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace standin {

namespace {

// Advance widths of DejaVu Sans (Book) in thousandths of the font size, for ' ' to '~'.
constexpr std::array<int, 95> kAdvance = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361,  318, 337, 636, 636, 636,
    636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770, 632,
    575, 775, 752, 295, 295, 656, 557, 863, 748, 787, 603, 787, 695, 635,  611, 732, 684, 989, 685,
    611, 685, 390, 337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352,  635, 634, 278, 278, 579,
    278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592,  525, 636, 337, 636, 838};
// Counted per byte, so a two-byte UTF-8 character adds 1200, which is 12 units.
constexpr int kOtherAdvance = 600;  // control characters and bytes beyond ASCII

}  // namespace

int textWidth(std::string_view text) {
    long long total = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        total += byte >= 0x20 && byte <= 0x7E ? kAdvance[byte - 0x20] : kOtherAdvance;
    }
    // "OK" sums to 787 + 656 = 1443, which is 14.43 units and becomes 15. The cap is applied while
    // the value is still a double, since a very long text could exceed int in the cast.
    const double width = std::ceil(static_cast<double>(total) * kPanelFontSize / 1000.0);
    return static_cast<int>(std::min(width, static_cast<double>(kMaxExtent)));
}

int labelAreaWidth(std::string_view label) {
    return label.empty() ? 0 : std::min(textWidth(label) + kLabelGap, kMaxExtent);
}

int choiceButtonWidth(std::string_view label) {
    // "OK" gives 15 + 8 = 23; "I" gives 3 + 8 = 11 and is raised to the minimum of 16.
    return std::min(std::max(textWidth(label) + kChoiceButtonPadding, kChoiceButtonMinWidth), kMaxExtent);
}

ControlGeometry controlGeometry(ControlKind kind, std::string_view label, int listFieldWidth,
                                const std::vector<std::string>& choiceLabels, bool vertical) {
    ControlGeometry geometry;
    geometry.labelWidth = labelAreaWidth(label);
    geometry.height = kControlHeight;
    switch (kind) {
        case ControlKind::ItemList:
            geometry.fieldWidth = std::clamp(listFieldWidth, 0, kMaxExtent);
            break;
        case ControlKind::Float:
            geometry.fieldWidth = kFloatFieldWidth;
            break;
        case ControlKind::Choice: {
            long long buttons = 0;
            int widest = 0;
            for (const std::string& text : choiceLabels) {
                const int w = choiceButtonWidth(text);
                buttons += w;
                widest = std::max(widest, w);
            }
            const auto count = static_cast<long long>(choiceLabels.size());
            // Stacked buttons share the widest one's width; in a row their widths add up, without
            // gaps.
            geometry.fieldWidth = vertical ? widest : static_cast<int>(std::min<long long>(buttons, kMaxExtent));
            if (vertical) {
                // Three choices make 39; no choices still take one row.
                geometry.height =
                    static_cast<int>(std::min<long long>(std::max<long long>(count, 1) * kControlHeight, kMaxExtent));
            }
            break;
        }
    }
    // Because of the cap, the total can be less than label and field together.
    geometry.width = std::min(geometry.labelWidth + geometry.fieldWidth, kMaxExtent);
    return geometry;
}

}  // namespace standin
