// Pictures of the plug-in's options panel as the stand-in host shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options_rig.h"
#include "support/png_size.h"
#include "support/scratch_directory.h"
#include "standin/panels/panel_picture.h"

namespace uitest {
namespace {

using standin::ControlAddress;
using standin::PanelAction;

// Opens the options panel with a queued script of actions, then turns the snapshots taken along
// the way into PNG bytes and compares them. A test checks either the picture's size or whether two
// pictures differ byte for byte. To show that a control really contributes to the picture, a test
// hides it in a copy of a snapshot and renders that copy again.
class OptionsPicture : public LoadedArmRig {
protected:
    void SetUp() override {
#ifndef QM_HAVE_CAIRO
        // The skip returns from SetUp at once, so without Cairo no host is set up and the test
        // body does not run.
        GTEST_SKIP() << "this build draws no pictures";
#endif
        ArmRig::SetUp();
    }

    std::vector<unsigned char> render(const standin::PanelSnapshot& panel) {
        std::vector<unsigned char> png;
        std::string error;
        // An EXPECT is used because an ASSERT needs a function returning void; after a failure the
        // caller still gets whatever bytes were produced.
        EXPECT_TRUE(standin::renderPanelPng(panel, png, error)) << error;
        return png;
    }
};

TEST_F(OptionsPicture, OpenedPanelIsDrawnAtItsSize) {
    EXPECT_EQ(openOptionsWith({PanelAction::snapshot("opened"), PanelAction::cancel()}), nullptr);
    ASSERT_EQ(session().snapshots.size(), 1u);
    const std::vector<unsigned char> png = render(session().snapshots[0]);
    qm_test::PngSize size;
    ASSERT_TRUE(qm_test::readPngSize(png, size));
    EXPECT_EQ(size.width, 269u);
    EXPECT_EQ(size.height, 123u);
    const qm_test::ScratchDirectory scratch;
    const std::string path = scratch.file("options_panel.png");
    std::string error;
    ASSERT_TRUE(standin::writePanelPng(session().snapshots[0], path, error)) << error;
    // Both ways out of the renderer must agree: the file holds exactly the bytes drawn in memory.
    EXPECT_EQ(qm_test::readFileBytes(path), png);
}

TEST_F(OptionsPicture, PictureChangesWhenAControlIsShownOrHidden) {
    // Entry 0 of control 3 gives the "all" state and entry 1 the "items" state, so the last
    // picture can match the first only if the panel opens on entry 1.
    EXPECT_EQ(openOptionsWith({PanelAction::snapshot("items"), PanelAction::choose(ControlAddress::at(3), 0),
                               PanelAction::snapshot("all"), PanelAction::choose(ControlAddress::at(3), 1),
                               PanelAction::snapshot("items again"), PanelAction::cancel()}),
              nullptr);
    ASSERT_EQ(session().snapshots.size(), 3u);
    const auto items = render(session().snapshots[0]);
    const auto all = render(session().snapshots[1]);
    const auto itemsAgain = render(session().snapshots[2]);
    EXPECT_NE(items, all) << "switching the shown list shows";
    EXPECT_EQ(items, itemsAgain) << "the same state draws the same picture";

    standin::PanelSnapshot withoutField = session().snapshots[0];
    withoutField.controls.at(9).hidden = true;
    EXPECT_NE(render(withoutField), items) << "hiding a float field shows";
}

// The Smooth Hand-over row is drawn within the picture: hiding it, or choosing On, shows.
TEST_F(OptionsPicture, TheSmoothHandoverRowIsInThePicture) {
    EXPECT_EQ(openOptionsWith({PanelAction::snapshot("off"),
                               PanelAction::choose(ControlAddress::labelled("Smooth Hand-over"), 1),
                               PanelAction::snapshot("on"), PanelAction::cancel()}),
              nullptr);
    ASSERT_EQ(session().snapshots.size(), 2u);
    const standin::PanelSnapshot& off = session().snapshots[0];
    const auto* row = off.findByLabel("Smooth Hand-over");
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->y + row->height, off.height);
    const auto offPicture = render(off);
    EXPECT_NE(render(session().snapshots[1]), offPicture) << "choosing On shows";
    standin::PanelSnapshot withoutRow = off;
    // The row pointer refers to the untouched snapshot, so its index is used to find the same
    // control in the copy.
    withoutRow.controls.at(row->index).hidden = true;
    EXPECT_NE(render(withoutRow), offPicture) << "the row is drawn";
}

}  // namespace
}  // namespace uitest
