// The options panel of the loaded plug-in file, opened in the stand-in host and played by
// scripts of user actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "options_rig.h"
#include "host/xpanel.h"
#include "support/plugin_host.h"

namespace uitest {
namespace {

using standin::ControlAddress;
using standin::PanelAction;
using standin::PanelSnapshot;

// Controls of the options panel, in the order the plug-in adds them.
constexpr std::size_t kControllerAll = 0;
// Index 2, the controller's bone list, has no constant; tests that need it use kControllerAll + 2.
constexpr std::size_t kControllerItems = 1;
constexpr std::size_t kControllerChoice = 3;
// Each picker takes four places in a row, three lists and then their choice, so first + k is list
// k and first + 3 is the choice. The end picker therefore starts at 4 and the single fields at 8.
constexpr std::size_t kEndAll = 4;
constexpr std::size_t kEndItems = 5;
constexpr std::size_t kEndBones = 6;
constexpr std::size_t kEndChoice = 7;
constexpr std::size_t kAutoStretch = 8;
constexpr std::size_t kMaxStretch = 9;
constexpr std::size_t kSmoothHandover = 10;

ControlAddress at(std::size_t index) { return ControlAddress::at(index); }

// Gives places in the whole panel, hidden controls counted, so the result compares directly with
// the constants above.
std::vector<std::size_t> visibleIndices(const PanelSnapshot& panel) {
    std::vector<std::size_t> out;
    for (const auto* control : panel.visibleControls())
        out.push_back(control->index);
    return out;
}

// Tests on LoadedArmRig judge the plug-in by what the host can see, such as its servers, the saved
// block and the items in use. Tests on ArmRig also read and change the instance itself.
TEST_F(LoadedArmRig, HostLoadsThePluginFileWithBothServers) {
    EXPECT_TRUE(host.hasServer("ItemMotionHandler", "Quellomark"));
    EXPECT_TRUE(host.hasServer("ItemMotionInterface", "Quellomark"));
    EXPECT_EQ(qm_test::solverGroups(host.scene(), arm.root).size(), 1u);  // bound under its root
}

// The panel of the plug-in file changes what the instance saves.
TEST_F(LoadedArmRig, ScriptPicksAnotherControllerAndTypesMaxStretch) {
    EXPECT_EQ(openOptionsWith({PanelAction::pick(at(kControllerItems), "ElbowCtrl"),
                               PanelAction::type(at(kMaxStretch), "0.25"), PanelAction::ok()}),
              nullptr);
    EXPECT_TRUE(session().refusals.empty());
    const standin::DataStream block = qm_test::savedBlock(host, handler);
    // Fatal, since the values are then read by position.
    ASSERT_EQ(block.size(), 7u);
    EXPECT_EQ(block[qm_test::kBlockController].text, "ElbowCtrl");
    EXPECT_EQ(block[qm_test::kBlockEnd].text, "Hand");
    // The block holds single-precision numbers. 0.001 has no exact form in either precision, so
    // comparing with the double 0.001 would fail; 0.25 is exact in both.
    EXPECT_EQ(block[qm_test::kBlockAutoStretch].number, 0.001f);
    EXPECT_EQ(block[qm_test::kBlockMaxStretch].number, 0.25f);
    EXPECT_EQ(host.usedItems(handler), (std::vector<standin::ItemId>{arm.elbowCtrl, arm.end}));
}

// On, the block gains its eighth value; Off again, it is the seven it was before.
TEST_F(LoadedArmRig, SmoothHandoverOnlyWhileOnAddsAValueToTheBlock) {
    // Kept whole for two comparisons: the first seven values must not change when the setting is
    // on, and the entire block must match again once it is off.
    const standin::DataStream before = qm_test::savedBlock(host, handler);
    ASSERT_EQ(before.size(), 7u);
    EXPECT_EQ(
        openOptionsWith({PanelAction::choose(ControlAddress::labelled("Smooth Hand-over"), 1), PanelAction::ok()}),
        nullptr);
    const standin::DataStream on = qm_test::savedBlock(host, handler);
    ASSERT_EQ(on.size(), 8u);
    EXPECT_EQ(on[7].kind, standin::StreamValue::Kind::Float);
    EXPECT_EQ(on[7].number, 1.0f);
    // The extra value comes last, so the positions of the seven before it hold whether the setting
    // is on or off.
    EXPECT_EQ(std::vector<standin::StreamValue>(on.begin(), on.begin() + 7), before);
    EXPECT_EQ(
        openOptionsWith({PanelAction::choose(ControlAddress::labelled("Smooth Hand-over"), 0), PanelAction::ok()}),
        nullptr);
    EXPECT_EQ(qm_test::savedBlock(host, handler), before);
}

TEST_F(ArmRig, ScriptPicksAnotherControllerAndTypesMaxStretch) {
    const double autoStretch = instance().autoStretch;
    std::vector<PanelAction> actions;
    std::string error;
    // An action reads as verb, control and value, parted by colons. The control is given by its
    // index or by its label: 1 is the controller's item list, and the second action finds its
    // field by label.
    for (const char* text : {"pick:1:ElbowCtrl", "type:Max Stretch(0-1.0):0.25", "ok"}) {
        PanelAction action;
        ASSERT_TRUE(standin::parsePanelAction(text, action, error)) << error;
        actions.push_back(action);
    }
    EXPECT_EQ(openOptionsWith(actions), nullptr);

    EXPECT_TRUE(session().refusals.empty());
    EXPECT_EQ(session().closedBy, standin::PanelClose::Ok);
    EXPECT_EQ(instance().controllerItem, hostItem(arm.elbowCtrl));
    EXPECT_EQ(instance().endItem, hostItem(arm.end));
    EXPECT_EQ(instance().maxStretch, 0.25);
    // Nothing was typed into this field, so OK must write back just what it held.
    EXPECT_EQ(instance().autoStretch, autoStretch);
    EXPECT_TRUE(panels.livePanels().empty()) << "the panel is released after reading it back";
}

TEST_F(ArmRig, OpensWithTheControllerOnItemsAndTheEndItemOnBones) {
    // Preconditions: the rig already has both items, so the panel opens on these and not on an
    // empty picker.
    ASSERT_EQ(instance().controllerItem, hostItem(arm.controller));
    ASSERT_EQ(instance().endItem, hostItem(arm.end));
    EXPECT_EQ(openOptionsWith({PanelAction::snapshot("opened"), PanelAction::cancel()}), nullptr);
    ASSERT_EQ(session().snapshots.size(), 1u);
    const PanelSnapshot& panel = session().snapshots[0];

    EXPECT_EQ(panel.title, "Quellomark 2.3");
    EXPECT_EQ(panel.x, 1);
    EXPECT_EQ(panel.y, 10);
    EXPECT_EQ(panel.width, 269);
    EXPECT_EQ(panel.height, 123);  // room for the Smooth Hand-over row below the stretch fields
    ASSERT_EQ(panel.controls.size(), 11u);
    // One list and the choice are shown for each picker, plus the three single fields: seven of
    // the eleven controls.
    EXPECT_EQ(visibleIndices(panel),
              (std::vector<std::size_t>{kControllerItems, kControllerChoice, kEndBones, kEndChoice, kAutoStretch,
                                        kMaxStretch, kSmoothHandover}));
    EXPECT_EQ(panel.controls[kControllerChoice].valueText, "I");
    EXPECT_EQ(panel.controls[kEndChoice].valueText, "B");
    // The hidden lists hold the item as well, which is why switching lists later does not lose it.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(panel.controls[kControllerAll + k].itemName, "HandCtrl") << "list " << k;
        EXPECT_EQ(panel.controls[kEndAll + k].itemName, "Hand") << "list " << k;
    }
    const struct {
        std::size_t index;
        const char* label;
        int y;
        double value;
    } fields[] = {{kAutoStretch, "Auto Stretch(0-1.0)", 59, 0.001}, {kMaxStretch, "Max Stretch(0-1.0)", 84, 0.4}};
    for (const auto& field : fields) {
        const auto& control = panel.controls[field.index];
        EXPECT_EQ(control.kind, standin::ControlKind::Float);
        EXPECT_EQ(control.label, field.label);
        EXPECT_EQ(control.x, 9);
        EXPECT_EQ(control.y, field.y);
        // Compared as doubles without tolerance, so 0.001 and 0.4 must reach the panel unrounded.
        EXPECT_EQ(control.number, field.value);
    }
    const auto& smooth = panel.controls[kSmoothHandover];
    EXPECT_EQ(smooth.kind, standin::ControlKind::Choice);
    EXPECT_EQ(smooth.label, "Smooth Hand-over");
    EXPECT_EQ(smooth.x, 9);
    EXPECT_EQ(smooth.y, 109);
    EXPECT_EQ(smooth.valueText, "Off");
}

// The panel holds every control it shows, the Smooth Hand-over row at its foot included, at the
// size the host reports for each; the four rows of before keep their places (8, 33, 59, 84).
TEST_F(ArmRig, EveryShownControlLiesWithinThePanel) {
    EXPECT_EQ(openOptionsWith({PanelAction::snapshot("opened"), PanelAction::cancel()}), nullptr);
    ASSERT_EQ(session().snapshots.size(), 1u);
    const PanelSnapshot& panel = session().snapshots[0];
    // Without this count the loop below would pass on a panel that shows nothing.
    ASSERT_EQ(panel.visibleControls().size(), 7u);
    for (const auto* control : panel.visibleControls()) {
        SCOPED_TRACE(control->label);
        // A control without a size would meet the bounds below too easily.
        ASSERT_GT(control->height, 0);
        ASSERT_GT(control->width, 0);
        EXPECT_GE(control->x, 0);
        EXPECT_GE(control->y, 0);
        EXPECT_LE(control->x + control->width, panel.width);
        EXPECT_LE(control->y + control->height, panel.height);
    }
    const std::pair<std::size_t, int> rows[] = {{kControllerItems, 8}, {kControllerChoice, 8}, {kEndBones, 33},
                                                {kEndChoice, 33},      {kAutoStretch, 59},     {kMaxStretch, 84},
                                                {kSmoothHandover, 109}};
    for (const auto& [index, y] : rows)
        EXPECT_EQ(panel.controls[index].y, y) << panel.controls[index].label;
}

// The row after the stretch fields turns the smooth hand-over on and off; Cancel keeps it, and the
// panel opens on what the instance holds.
TEST_F(ArmRig, SmoothHandoverRowSetsTheSetting) {
    // The field shown is what the choice reads when the panel opens, so it follows from before and
    // not from after: "On with ok" opens on Off and leaves the instance on.
    struct Case {
        const char* what;
        bool before;
        std::vector<PanelAction> actions;
        bool after;
        const char* shown;
    };
    const Case cases[] = {
        {"On with ok", false, {PanelAction::choose(at(kSmoothHandover), 1), PanelAction::ok()}, true, "Off"},
        {"On with cancel", false, {PanelAction::choose(at(kSmoothHandover), 1), PanelAction::cancel()}, false, "Off"},
        {"Off with ok", true, {PanelAction::choose(at(kSmoothHandover), 0), PanelAction::ok()}, false, "On"},
        {"ok alone keeps it on", true, {PanelAction::ok()}, true, "On"},
        {"by its label",
         false,
         {PanelAction::choose(ControlAddress::labelled("Smooth Hand-over"), 1), PanelAction::ok()},
         true,
         "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one instance, so each sets its own starting value, and does so before
        // opening because the panel takes its values from the instance then.
        instance().smoothHandover = c.before;
        // The snapshot goes ahead of the case's own actions, so it records the panel as opened.
        std::vector<PanelAction> actions{PanelAction::snapshot("opened")};
        actions.insert(actions.end(), c.actions.begin(), c.actions.end());
        EXPECT_EQ(openOptionsWith(actions), nullptr);
        EXPECT_TRUE(session().refusals.empty());
        EXPECT_EQ(session().snapshots.at(0).controls.at(kSmoothHandover).valueText, c.shown);
        EXPECT_EQ(instance().smoothHandover, c.after);
    }
}

TEST_F(ArmRig, PickersStandWhereTheirFirstListEnds) {
    EXPECT_EQ(openOptionsWith({PanelAction::cancel()}), nullptr);
    const PanelSnapshot& panel = session().final;
    const struct {
        std::size_t first;
        int y;
    } pickers[] = {{kControllerAll, 8}, {kEndAll, 33}};
    for (const auto& picker : pickers) {
        const auto& list0 = panel.controls[picker.first];
        const auto& choice = panel.controls[picker.first + 3];
        EXPECT_EQ(list0.x, 9);
        EXPECT_EQ(list0.y, picker.y);
        EXPECT_EQ(choice.kind, standin::ControlKind::Choice);
        EXPECT_EQ(choice.label, "      ");
        EXPECT_EQ(choice.choiceLabels, (std::vector<std::string>{"A", "I", "B"}));
        // The first list starts at 9, so 9 + width is its right edge and the choice begins 20 to
        // the left of that. The place follows from the width the host reports, not from a fixed
        // number.
        EXPECT_EQ(choice.x, list0.width + 9 - 20);
        EXPECT_EQ(choice.y, picker.y);
        // The other lists lie at the very same place as the first, which is why just one of the
        // three may be shown at a time.
        for (std::size_t k = 1; k < 3; ++k) {
            EXPECT_EQ(panel.controls[picker.first + k].x, 9);
            EXPECT_EQ(panel.controls[picker.first + k].y, picker.y);
        }
    }
}

TEST_F(ArmRig, ChoosingShowsOneListAtATimeAndRedrawsTheChoice) {
    // The controller picker opens on 1, so starting with 0 makes every step a change. The last 0
    // checks that a list hidden earlier comes back.
    const std::size_t order[] = {0, 2, 1, 0};
    std::vector<PanelAction> actions;
    for (std::size_t k : order) {
        actions.push_back(PanelAction::choose(at(kControllerChoice), k));
        // One snapshot after each choice, so snapshot i belongs to order[i].
        actions.push_back(PanelAction::snapshot());
    }
    actions.push_back(PanelAction::cancel());
    EXPECT_EQ(openOptionsWith(actions), nullptr);
    ASSERT_EQ(session().snapshots.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const PanelSnapshot& panel = session().snapshots[i];
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(panel.controls[kControllerAll + k].visible, k == order[i]) << "choice " << order[i];
        }
        EXPECT_EQ(panel.controls[kControllerChoice].choiceIndex, static_cast<std::intptr_t>(order[i]));
        // The refresh has to be the last draw of the choice.
        EXPECT_EQ(panel.controls[kControllerChoice].drawModes.back(), HOST_DRAW_REFRESH);
        EXPECT_EQ(panel.controls[kControllerItems].itemName, "HandCtrl") << "the pick survives the switch";
    }
}

// The control sets that follow the user's pick in list c, as the plug-in makes them.
std::vector<std::size_t> valueSetsAfterEvent(const std::vector<standin::PanelCall>& calls, std::size_t list) {
    std::vector<std::size_t> out;
    bool afterEvent = false;
    for (const auto& call : calls) {
        // Each event decides anew whether the sets after it count. The sets made while the panel
        // is built, and those that follow an event of another control, are left out. For example,
        // an event on control 3, an event on list 1, then value sets on 0 and 2 give {0, 2}.
        if (call.op == standin::PanelCall::Op::Event) afterEvent = call.control == list;
        if (afterEvent && call.op == standin::PanelCall::Op::Set && call.code == HOST_CTL_VALUE) {
            out.push_back(call.control);
        }
    }
    return out;
}

TEST_F(ArmRig, PickCopiesToTheOtherListsLowerIndexFirst) {
    // Each list offers its own kind of items: the pick is one that the shown list offers.
    const struct {
        std::size_t choice;
        const char* item;
        std::vector<std::size_t> copiedTo;
    } cases[] = {{0, "Light", {1, 2}}, {1, "ElbowCtrl", {0, 2}}, {2, "Forearm", {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice));
        const std::size_t list = kControllerAll + c.choice;
        // The choice comes first because a pick in a hidden list is refused.
        EXPECT_EQ(openOptionsWith({PanelAction::choose(at(kControllerChoice), c.choice),
                                   PanelAction::pick(at(list), c.item), PanelAction::cancel()}),
                  nullptr);
        EXPECT_TRUE(session().refusals.empty());
        EXPECT_EQ(valueSetsAfterEvent(session().calls, list), c.copiedTo);
        const PanelSnapshot& panel = session().final;
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(panel.controls[k].itemName, c.item);
        EXPECT_EQ(panel.controls[kControllerChoice].choiceIndex, static_cast<std::intptr_t>(c.choice));
        EXPECT_EQ(visibleIndices(panel)[0], list);
    }
}

TEST_F(ArmRig, OkWithoutChangesKeepsAllFourFieldsUnrounded) {
    // Neither value has a single-precision equivalent: rounding anywhere would show.
    instance().autoStretch = 0.1234567890123;
    instance().maxStretch = 0.9876543210987;
    // A copy, as instance() refers to the live object that OK writes to.
    const qm::SolverInstance before = instance();
    EXPECT_EQ(openOptionsWith({PanelAction::ok()}), nullptr);
    // The session's result is 1 for OK and 0 for Cancel.
    EXPECT_EQ(session().result, 1);
    EXPECT_EQ(instance().controllerItem, before.controllerItem);
    EXPECT_EQ(instance().endItem, before.endItem);
    EXPECT_EQ(instance().autoStretch, 0.1234567890123);
    EXPECT_EQ(instance().maxStretch, 0.9876543210987);
}

TEST_F(ArmRig, CancelAfterChangingEveryControlChangesNothing) {
    const qm::SolverInstance before = instance();
    EXPECT_EQ(
        openOptionsWith({PanelAction::choose(at(kControllerChoice), 0), PanelAction::pick(at(kControllerAll), "Camera"),
                         PanelAction::choose(at(kEndChoice), 1), PanelAction::pick(at(kEndItems), "ElbowCtrl"),
                         PanelAction::type(at(kAutoStretch), "0.7"), PanelAction::type(at(kMaxStretch), "0.9"),
                         PanelAction::cancel()}),
        nullptr);
    // With a refused action the control would have kept its value, and an unchanged instance would
    // say nothing about Cancel.
    EXPECT_TRUE(session().refusals.empty());
    EXPECT_EQ(session().result, 0);
    EXPECT_EQ(instance().controllerItem, before.controllerItem);
    EXPECT_EQ(instance().endItem, before.endItem);
    EXPECT_EQ(instance().autoStretch, before.autoStretch);
    EXPECT_EQ(instance().maxStretch, before.maxStretch);
}

TEST_F(ArmRig, RootRefusedAsControllerWhileTheStretchValuesAreTaken) {
    // Picking the root as controller drops both picks: the end item stays the hand although
    // Forearm was picked beside it. The two numbers do not depend on the items and are stored all
    // the same.
    EXPECT_EQ(
        openOptionsWith({PanelAction::pick(at(kControllerItems), "Shoulder"), PanelAction::choose(at(kEndChoice), 2),
                         PanelAction::pick(at(kEndBones), "Forearm"), PanelAction::type(at(kAutoStretch), "0.5"),
                         PanelAction::type(at(kMaxStretch), "0.75"), PanelAction::ok()}),
        nullptr);
    // The panel itself accepted each action, so it is the plug-in that turns the root down when it
    // reads the panel back.
    EXPECT_TRUE(session().refusals.empty());
    EXPECT_EQ(instance().controllerItem, hostItem(arm.controller));
    EXPECT_EQ(instance().endItem, hostItem(arm.end));
    EXPECT_EQ(instance().autoStretch, 0.5);
    EXPECT_EQ(instance().maxStretch, 0.75);
}

TEST_F(ArmRig, NothingPickedAsControllerStoresNoneAndTheEndPick) {
    // Unlike the root, an empty controller is a valid answer: it is stored as none and does not
    // hold back the end item picked with it.
    EXPECT_EQ(openOptionsWith({PanelAction::pickNone(at(kControllerItems)), PanelAction::pick(at(kEndBones), "Forearm"),
                               PanelAction::ok()}),
              nullptr);
    EXPECT_TRUE(session().refusals.empty());
    EXPECT_EQ(instance().controllerItem, nullptr);
    EXPECT_EQ(instance().endItem, hostItem(arm.middle));
}

TEST_F(ArmRig, TypedValuesAreStoredAsTyped) {
    // The range 0-1.0 in the labels is not enforced: 1.5 and -0.2 are stored without clamping. The
    // 0 shows that a zero is kept as a value and not taken for an empty field.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.5", 1.5}, {"-0.2", -0.2}, {"0", 0.0}};
    for (std::size_t field : {kAutoStretch, kMaxStretch}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " into control " + std::to_string(field));
            EXPECT_EQ(openOptionsWith({PanelAction::type(at(field), c.text), PanelAction::ok()}), nullptr);
            EXPECT_EQ(field == kAutoStretch ? instance().autoStretch : instance().maxStretch, c.value);
        }
    }
}

TEST_F(ArmRig, ActionOnAHiddenListIsRefusedAndRecorded) {
    // The controller picker opens on "Items": its "All  " list is hidden.
    EXPECT_EQ(openOptionsWith({PanelAction::pick(at(kControllerAll), "ElbowCtrl"),
                               PanelAction::type(at(kMaxStretch), "0.3"), PanelAction::ok()}),
              nullptr);
    // By default a refused action is recorded and skipped, and the rest of the script is played,
    // so the typed 0.3 and the OK still take effect.
    ASSERT_EQ(session().refusals.size(), 1u);
    EXPECT_EQ(session().refusals[0].action, 0u);
    EXPECT_EQ(session().refusals[0].actionText, "pick:0:ElbowCtrl");
    EXPECT_NE(session().refusals[0].reason.find("hidden"), std::string::npos) << session().refusals[0].reason;
    EXPECT_EQ(instance().controllerItem, hostItem(arm.controller));
    EXPECT_EQ(instance().maxStretch, 0.3) << "the script went on";

    EXPECT_EQ(openOptionsWith({PanelAction::pick(at(kControllerAll), "ElbowCtrl"),
                               PanelAction::type(at(kMaxStretch), "0.6"), PanelAction::ok()},
                              standin::OnRefusal::Stop),
              nullptr);
    EXPECT_EQ(session().closedBy, standin::PanelClose::StoppedOnRefusal);
    // The refused action counts as played; the two after it do not run. The 0.3 stored by the
    // first opening therefore stays in place of 0.6.
    EXPECT_EQ(session().actionsPlayed, 1u);
    EXPECT_EQ(instance().maxStretch, 0.3) << "stopping closes with Cancel";
}

// Running out of actions counts as Cancel, so the typed 0.9 is dropped and the rig's 0.4 remains.
TEST_F(ArmRig, ScriptWithoutOkClosesWithCancel) {
    EXPECT_EQ(openOptionsWith({PanelAction::type(at(kMaxStretch), "0.9")}), nullptr);
    EXPECT_EQ(session().closedBy, standin::PanelClose::ScriptEnded);
    EXPECT_EQ(session().result, 0);
    EXPECT_EQ(instance().maxStretch, 0.4);
}

TEST_F(ArmRig, MissingPanelServiceIsReportedBeforeTheInstanceIsTouched) {
    host.withdrawService(HOST_PANEL_SERVICES_NAME);
    // Emptied on purpose: opening the options normally fills missing items by discovery, so items
    // that are still empty afterwards prove that the error came before that step.
    instance().endItem = nullptr;
    instance().controllerItem = nullptr;
    const HostError error = openOptionsWith({PanelAction::ok()});
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Could not access Panels global!");
    EXPECT_EQ(instance().endItem, nullptr) << "the rig was not discovered";
    EXPECT_EQ(instance().controllerItem, nullptr);
    EXPECT_EQ(panels.lastSession(), nullptr);
}

TEST_F(ArmRig, PanelThatCannotBeMadeIsReportedBeforeTheInstanceIsTouched) {
    // The panel service is present here and refuses at the next step, making the panel. That step
    // also comes before discovery, as the end item left empty shows.
    panels.refuseNewPanels(true);
    instance().endItem = nullptr;
    const HostError error = openOptionsWith({PanelAction::ok()});
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Could not create requester panel!");
    EXPECT_EQ(instance().endItem, nullptr);
    EXPECT_EQ(panels.lastSession(), nullptr);
}

TEST_F(ArmRig, DiscoveryFillsMissingItemsBeforeThePanelShowsThem) {
    instance().endItem = nullptr;
    instance().controllerItem = nullptr;
    // Cancel discards what the panel holds, but discovery writes to the instance before the panel
    // opens, so its finds are not undone.
    EXPECT_EQ(openOptionsWith({PanelAction::cancel()}), nullptr);
    EXPECT_EQ(session().final.controls[kControllerItems].itemName, "HandCtrl");
    EXPECT_EQ(session().final.controls[kEndBones].itemName, "Hand");
    EXPECT_EQ(instance().endItem, hostItem(arm.end)) << "what discovery fills in stays after Cancel";
    EXPECT_EQ(instance().controllerItem, hostItem(arm.controller));
}

TEST_F(ArmRig, EveryCommandIsUnknown) {
    ASSERT_NE(interface->command, nullptr);
    // Kept in a variable of its own so that the pointer from c_str() stays valid for the whole
    // loop.
    const std::string longCommand(5000, 'x');
    // Not even an empty command, the panel's title or the text of a script action is understood;
    // the answer does not depend on the content or the length.
    for (const char* command : {"", "ok", "Quellomark 2.3", "pick:1:HandCtrl", longCommand.c_str()}) {
        const HostError answer = interface->command(interface->inst, command);
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, "Unknown Command") << command;
    }
}

TEST_F(ArmRig, InterfacePanelIsAnEmptyFormXPanel) {
    ASSERT_NE(interface->panel, nullptr);
    standin::XPanelInfo info;
    ASSERT_TRUE(panels.xpanel(interface->panel, info));
    EXPECT_EQ(info.kind, HOST_XPANEL_FORM);
    EXPECT_TRUE(info.controls.empty());
    EXPECT_TRUE(info.described);
    EXPECT_TRUE(info.data.empty());
    ASSERT_NE(info.get, nullptr);
    ASSERT_NE(info.set, nullptr);
    // Passed to set by address and compared after the loop: set answers 1 for each id tried but
    // leaves the caller's value as it was, and get has nothing to give for the same ids.
    double value = 1.0;
    for (std::uint32_t id : {0u, 1u, 0x8000u}) {
        EXPECT_EQ(info.get(interface->inst, id), nullptr);
        EXPECT_EQ(info.set(interface->inst, id, &value), 1);
    }
    EXPECT_EQ(value, 1.0);
}

// An arm whose root has no bones: no end item can be found.
class LooseRig : public ArmRig {
protected:
    // Replaces the set-up of ArmRig instead of extending it, since this arm must be applied in a
    // different state.
    void SetUp() override {
        attachPlugin();
        // A fatal failure inside attachPlugin returns from that function alone, so it has to be
        // checked here before the arm is used.
        if (HasFatalFailure()) return;
        applyToArm(false);
    }
};

TEST_F(LooseRig, EndPickerOpensOnAllWithNothingPicked) {
    EXPECT_EQ(openOptionsWith({PanelAction::snapshot(), PanelAction::ok()}), nullptr);
    const PanelSnapshot& panel = session().snapshots.at(0);
    // With no item to go by, the two pickers open differently: the controller's on its item list,
    // the end item's on the list of all items.
    EXPECT_EQ(visibleIndices(panel), (std::vector<std::size_t>{kControllerItems, kControllerChoice, kEndAll, kEndChoice,
                                                               kAutoStretch, kMaxStretch, kSmoothHandover}));
    EXPECT_EQ(panel.controls[kEndChoice].valueText, "A");
    EXPECT_EQ(panel.controls[kEndAll].item, nullptr);
    EXPECT_EQ(panel.controls[kEndAll].valueText, "(none)");
    EXPECT_EQ(panel.controls[kControllerItems].valueText, "(none)");
    // Without a controller, the build gives no list a value.
    for (const auto& call : session().calls) {
        // The value sets allowed are those of the two choices and of the fields from index 8 on. A
        // set on control 0 to 2 or 4 to 6 would mean that a list was given a none of its own.
        if (call.op == standin::PanelCall::Op::Set && call.code == HOST_CTL_VALUE) {
            EXPECT_TRUE(call.control == kControllerChoice || call.control == kEndChoice || call.control >= kAutoStretch)
                << "control " << call.control;
        }
    }
    // OK on empty pickers stores none for both items and reports no error.
    EXPECT_EQ(instance().endItem, nullptr);
    EXPECT_EQ(instance().controllerItem, nullptr);
}

TEST_F(LooseRig, EndItemPickedInTheAllListIsStored) {
    // Both picks go to the lists this rig opens on, so no choice has to be made first. The end
    // item is taken from the list of all items; it need not come from the bone list.
    EXPECT_EQ(openOptionsWith({PanelAction::pick(at(kControllerItems), "HandCtrl"),
                               PanelAction::pick(at(kEndAll), "ElbowCtrl"), PanelAction::ok()}),
              nullptr);
    EXPECT_TRUE(session().refusals.empty());
    EXPECT_EQ(instance().controllerItem, hostItem(arm.controller));
    EXPECT_EQ(instance().endItem, hostItem(arm.elbowCtrl));
}

}  // namespace
}  // namespace uitest
