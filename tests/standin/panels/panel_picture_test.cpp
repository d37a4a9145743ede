// Pictures of panel snapshots: their size, and that they show what changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_size.h"
#include "support/scratch_directory.h"
#include "standin/panels/panel_layout.h"
#include "standin/panels/panel_picture.h"

namespace {

using standin::ControlKind;
using standin::ControlSnapshot;
using standin::PanelSnapshot;

// Fills in by hand the fields a picture is made from, so the picture tests need no host and no
// panel system. The width has to stay the sum of label area and field, since the size test reckons
// the right edge as x plus width. std::to_string gives six decimals, so 0.5 is shown as
// "0.500000".
ControlSnapshot floatField(const std::string& label, int x, int y, double number) {
    ControlSnapshot control;
    control.kind = ControlKind::Float;
    control.label = label;
    control.x = x;
    control.y = y;
    control.labelWidth = standin::labelAreaWidth(label);
    control.fieldWidth = standin::kFloatFieldWidth;
    control.width = control.labelWidth + control.fieldWidth;
    control.height = standin::kControlHeight;
    control.number = number;
    control.valueText = std::to_string(number);
    control.visible = true;
    return control;
}

PanelSnapshot smallPanel() {
    PanelSnapshot panel;
    panel.title = "Small";
    panel.open = true;
    panel.controls.push_back(floatField("Strength", 8, 8, 0.5));
    panel.controls.push_back(floatField("Falloff", 8, 30, 2.0));
    return panel;
}

TEST(PanelPictureSize, IsThePanelsSizeOrTheExtentOfItsControls) {
    PanelSnapshot panel = smallPanel();
    int width = 0;
    int height = 0;
    standin::panelPictureSize(panel, width, height);
    // Both controls share x and field width, so the longer label decides which one reaches
    // furthest right.
    const ControlSnapshot& widest = panel.controls[0];
    EXPECT_EQ(width, 8 + widest.width + 8);
    // The lower control starts at 30, so the height is its bottom edge, a margin of 8 and the
    // button strip.
    EXPECT_EQ(height, 30 + standin::kControlHeight + 8 + standin::kPictureButtonStrip);

    // A size set on the panel wins over the extent of its controls, and nothing is added to it for
    // margin or strip.
    panel.width = 300;
    panel.height = 120;
    standin::panelPictureSize(panel, width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 120);

    // The two sides are settled separately: the huge width is cut to the limit, while the negative
    // height counts as not set and falls back to the extent.
    panel.width = 1 << 30;
    panel.height = -5;
    panel.controls.clear();
    standin::panelPictureSize(panel, width, height);
    EXPECT_EQ(width, standin::kMaxPictureSide);
    EXPECT_EQ(height, standin::kPictureButtonStrip) << "no controls: the strip alone";
}

#ifdef QM_HAVE_CAIRO

std::vector<unsigned char> render(const PanelSnapshot& panel) {
    std::vector<unsigned char> png;
    std::string error;
    // EXPECT is needed here because gtest's ASSERT macros only work in functions that return void.
    EXPECT_TRUE(standin::renderPanelPng(panel, png, error)) << error;
    return png;
}

TEST(PanelPicture, IsAPngOfThePictureSize) {
    PanelSnapshot panel = smallPanel();
    panel.width = 200;
    panel.height = 90;
    qm_test::PngSize size;
    ASSERT_TRUE(qm_test::readPngSize(render(panel), size));
    EXPECT_EQ(size.width, 200u);
    EXPECT_EQ(size.height, 90u);
}

TEST(PanelPicture, ShowsValuesLabelsAndVisibility) {
    const PanelSnapshot panel = smallPanel();
    const auto base = render(panel);
    // Every change starts from a fresh copy, so a differing picture can be put down to one field.
    PanelSnapshot changed = panel;
    changed.controls[1].valueText = "3";
    EXPECT_NE(render(changed), base) << "value";
    changed = panel;
    changed.controls[1].label = "Fallof";
    EXPECT_NE(render(changed), base) << "label";
    changed = panel;
    changed.controls[1].hidden = true;
    EXPECT_NE(render(changed), base) << "hidden";
    changed = panel;
    changed.title = "Other";
    EXPECT_NE(render(changed), base) << "title";
    // Without this the inequalities above would prove nothing, as two renderings of one snapshot
    // might differ anyway.
    EXPECT_EQ(render(panel), base) << "the same snapshot, the same picture";
}

TEST(PanelPicture, TextThatIsNoUtf8StillLetsTheRestBeDrawn) {
    // A Latin-1 label ("Stärke") before a control whose value is drawn after it.
    PanelSnapshot panel = smallPanel();
    // The byte E4 opens a three-byte sequence in UTF-8, and "r" cannot continue it, so the label
    // is malformed.
    panel.controls[0].label = "St\xe4rke";
    const auto base = render(panel);
    PanelSnapshot changed = panel;
    changed.controls[1].valueText = "3";
    EXPECT_NE(render(changed), base) << "what follows the Latin-1 text is drawn too";
}

TEST(PanelPicture, IsWrittenToAFile) {
    const qm_test::ScratchDirectory scratch;
    const std::string path = scratch.file("small_panel.png");
    std::string error;
    ASSERT_TRUE(standin::writePanelPng(smallPanel(), path, error)) << error;
    EXPECT_EQ(qm_test::readFileBytes(path), render(smallPanel())) << "the file holds the picture";

    // The parent directories do not exist, so writing must fail, and the error has to name the
    // full path.
    const std::string nowhere = scratch.file("no/such/directory/panel.png");
    EXPECT_FALSE(standin::writePanelPng(smallPanel(), nowhere, error));
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
}

#else

TEST(PanelPicture, BuildWithoutCairoSaysSo) {
    EXPECT_FALSE(standin::panelPicturesAvailable());
    std::vector<unsigned char> png;
    std::string error;
    EXPECT_FALSE(standin::renderPanelPng(smallPanel(), png, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(png.empty());
}

#endif

}  // namespace
