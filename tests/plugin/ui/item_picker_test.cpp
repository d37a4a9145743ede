// The item picker and the options entries linked in directly, against the stand-in panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/service_entries.h"
#include "record/solver_instance.h"
#include "module/kept_services.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/panels/panel_system.h"
#include "ui/item_picker.h"
#include "ui/interface_panel.h"
#include "ui/options_panel.h"

namespace {

using standin::PanelCall;

// The null ends the list: the choice control built from it holds just the three entries before it,
// as the tests below read them back.
constexpr const char* const kChoiceLabels[] = {"A", "I", "B", nullptr};

class Picker : public testing::Test {
protected:
    void SetUp() override {
        panels.install(host);
        standin::Scene& scene = host.scene();
        const standin::ItemId rig = scene.createItem(standin::ItemKind::Object, "Rig");
        bone = standin::toHostItem(scene.createBone(rig, "Bone"));
        other = standin::toHostItem(scene.createItem(standin::ItemKind::Object, "Other"));
        services = standin::PanelSystem::panelServices();
        panel = services->create("Picker", services);
        ASSERT_NE(panel, nullptr);
        picker.build(host.lookupFunction(), services, panel, 30, 12, kChoiceLabels);
        built = panels.calls(panel).size();
    }
    // Runs before the members are destroyed, so the controls, which hold the picker's address as
    // user data, go before the picker does.
    void TearDown() override { services->destroy(panel); }

    // A check that fails here is EXPECT, not ASSERT: ASSERT leaves with a bare return, which a
    // function that returns a snapshot cannot do.
    standin::PanelSnapshot now() const {
        standin::PanelSnapshot snapshot;
        EXPECT_TRUE(panels.snapshot(panel, snapshot));
        return snapshot;
    }
    // True means hidden. Controls 0 to 2 are the three lists in the order build adds them; control
    // 3, the choice, is left out.
    std::vector<bool> hiddenLists() const {
        const standin::PanelSnapshot snapshot = now();
        return {snapshot.controls[0].hidden, snapshot.controls[1].hidden, snapshot.controls[2].hidden};
    }
    // Calls since the picker was built.
    std::vector<PanelCall> laterCalls() const {
        const std::vector<PanelCall> all = panels.calls(panel);
        return {all.begin() + static_cast<std::ptrdiff_t>(built), all.end()};
    }
    // Writes straight through the control's handle, as if the host had stored what the user
    // entered. Tests call the event handler themselves afterwards.
    static void setValue(HostControl* control, std::intptr_t value) {
        HostValue record{};
        record.intv = {HOST_VALUE_INT, value};
        control->set(control, HOST_CTL_VALUE, &record);
    }
    // Starts at -1, so a get that writes nothing cannot pass for choice 0 or for an empty list,
    // both of which read as 0.
    static std::intptr_t value(HostControl* control) {
        HostValue record{};
        record.intv = {HOST_VALUE_INT, -1};
        control->get(control, HOST_CTL_VALUE, &record);
        return record.intv.value;
    }
    // Lists carry their item as the bits of its pointer in an integer record, so items are
    // compared in that form and no item is 0.
    static std::intptr_t word(HostItem item) { return reinterpret_cast<std::intptr_t>(item); }

    standin::Host host;
    // Declared after the host it is installed in, and so destroyed before it.
    standin::PanelSystem panels;
    const HostPanelFuncs* services = nullptr;
    HostPanel panel = nullptr;
    // Build hands this object's address to all four controls as user data, so it must stay where
    // it is for as long as the panel can send events.
    qm::ItemPicker picker;
    std::size_t built = 0;
    HostItem bone = nullptr;
    HostItem other = nullptr;
};

TEST_F(Picker, BuildAddsFourControlsWithTheirLooks) {
    const standin::PanelSnapshot snapshot = now();
    ASSERT_EQ(snapshot.controls.size(), 4u);
    // Labels are padded with blanks to five characters each, and the comparison is exact, so the
    // trailing blanks count.
    const struct {
        const char* label;
        std::int32_t type;
        int fieldWidth;
    } lists[] = {{"All  ", 5, 160}, {"Items", 0, 154}, {"Bone ", 3, 152}};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& control = snapshot.controls[k];
        EXPECT_EQ(control.kind, standin::ControlKind::ItemList);
        EXPECT_EQ(control.label, lists[k].label);
        EXPECT_EQ(control.itemType, lists[k].type);
        EXPECT_EQ(control.fieldWidth, lists[k].fieldWidth);
        EXPECT_EQ(control.item, nullptr);
    }
    const auto& choice = snapshot.controls[3];
    EXPECT_EQ(choice.kind, standin::ControlKind::Choice);
    EXPECT_EQ(choice.label, "      ");
    EXPECT_EQ(choice.choiceLabels, (std::vector<std::string>{"A", "I", "B"}));
    // Comparing k with (k + 1) % 3 covers the pairs 0-1, 1-2 and 2-0, so with the choice check all
    // four handles are proved different.
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_NE(picker.lists[k], nullptr);
        EXPECT_NE(picker.lists[k], picker.choice);
        EXPECT_NE(picker.lists[k], picker.lists[(k + 1) % 3]);
    }
}

TEST_F(Picker, BuildPlacesHidesAndConnectsInOrder) {
    // This copy of the log is taken before the reads at the end of the test, since reading a value
    // through a handle is a call on the control too.
    const std::vector<PanelCall> calls = panels.calls(panel);
    const std::intptr_t width = now().controls[0].width;
    const std::intptr_t data = reinterpret_cast<std::intptr_t>(&picker);
    const std::intptr_t onList = reinterpret_cast<std::intptr_t>(&qm::onPickerList);
    const std::intptr_t onChoice = reinterpret_cast<std::intptr_t>(&qm::onPickerChoice);
    using Op = PanelCall::Op;
    // The exact sequence matters. Lists 1 and 2 are hidden while list 0 stays shown, which agrees
    // with the choice being set to 0. The width of list 0 is asked of the host before the choice
    // is placed from it. Each control gets its user data before its event function, so a handler
    // is never connected without its picker.
    const struct {
        Op op;
        std::size_t control;
        std::int32_t code;
        std::intptr_t value;  // for sets and gets
    } expected[] = {
        {Op::Set, 0, HOST_CTL_X, 30},
        {Op::Set, 0, HOST_CTL_Y, 12},
        {Op::Set, 1, HOST_CTL_X, 30},
        {Op::Set, 1, HOST_CTL_Y, 12},
        {Op::Draw, 1, HOST_DRAW_HIDE, 0},
        {Op::Set, 2, HOST_CTL_X, 30},
        {Op::Set, 2, HOST_CTL_Y, 12},
        {Op::Draw, 2, HOST_DRAW_HIDE, 0},
        {Op::Set, 3, HOST_CTL_VALUE, 0},
        {Op::Get, 0, HOST_CTL_W, width},
        {Op::Set, 3, HOST_CTL_X, width + 30 - 20},
        {Op::Set, 3, HOST_CTL_Y, 12},
        {Op::Set, 0, HOST_CTL_USERDATA, data},
        {Op::Set, 0, HOST_CTL_EVENT, onList},
        {Op::Set, 1, HOST_CTL_USERDATA, data},
        {Op::Set, 1, HOST_CTL_EVENT, onList},
        {Op::Set, 2, HOST_CTL_USERDATA, data},
        {Op::Set, 2, HOST_CTL_EVENT, onList},
        {Op::Set, 3, HOST_CTL_USERDATA, data},
        {Op::Set, 3, HOST_CTL_EVENT, onChoice},
    };
    // Fatal on a mismatch, because the loop below indexes the expected table by the position in
    // the log.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(calls[i].op, expected[i].op);
        EXPECT_EQ(calls[i].control, expected[i].control);
        EXPECT_EQ(calls[i].code, expected[i].code);
        // Draw calls carry a mode in their code and no value, so the table's 0 for them is a
        // filler that is not compared.
        if (expected[i].op != Op::Draw) {
            EXPECT_EQ(calls[i].intValue, expected[i].value);
        }
        EXPECT_FALSE(calls[i].floatRecord);
    }
    EXPECT_EQ(hiddenLists(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(value(picker.choice), 0);
    EXPECT_EQ(now().controls[3].x, now().controls[0].width + 30 - 20);
}

// Giving the item to the hidden lists too is what lets the user switch lists without losing the
// pick.
TEST_F(Picker, SetPickedItemShowsItsListAndGivesEveryListTheItem) {
    picker.setPickedItem(other, 1);
    EXPECT_EQ(value(picker.choice), 1);
    EXPECT_EQ(hiddenLists(), (std::vector<bool>{true, false, true}));
    for (HostControl* list : picker.lists)
        EXPECT_EQ(value(list), word(other));
    EXPECT_EQ(picker.pickedItem(), other);
}

TEST_F(Picker, SetPickedItemWithNoneChangesNoListsValue) {
    // Fills the lists with an item first; otherwise a wrongly written none could not be told from
    // a list left alone.
    picker.setPickedItem(bone, 0);
    const std::size_t before = panels.calls(panel).size();
    picker.setPickedItem(nullptr, 2);
    EXPECT_EQ(value(picker.choice), 2);
    EXPECT_EQ(hiddenLists(), (std::vector<bool>{true, true, false}));
    for (HostControl* list : picker.lists)
        EXPECT_EQ(value(list), word(bone));
    const std::vector<PanelCall> calls = panels.calls(panel);
    // The value reads just above may add gets to the log, so the loop looks at sets alone. The one
    // control that may be set is the choice.
    for (std::size_t i = before; i < calls.size(); ++i) {
        if (calls[i].op == PanelCall::Op::Set) {
            EXPECT_EQ(calls[i].control, 3u) << "only the choice is set";
        }
    }
}

TEST_F(Picker, ShowPickerListDrawsEachListInOrder) {
    // Indices 0 and 1 show their own list, and whatever else is passed shows the last one: 3, -1
    // and 1000 all end on list 2, so one list is shown in every case.
    const struct {
        std::intptr_t index;
        std::size_t shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}, {1000, 2}};
    for (const auto& c : cases) {
        const std::size_t before = panels.calls(panel).size();
        qm::showPickerList(picker, c.index);
        const std::vector<PanelCall> calls = panels.calls(panel);
        // Three draws and nothing more: showing a list leaves the choice control untouched. The
        // check is fatal because the loop reads those three entries.
        ASSERT_EQ(calls.size(), before + 3) << "index " << c.index;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(calls[before + k].op, PanelCall::Op::Draw);
            EXPECT_EQ(calls[before + k].control, k);
            EXPECT_EQ(calls[before + k].code, k == c.shown ? HOST_DRAW_SHOW : HOST_DRAW_HIDE) << "index " << c.index;
        }
    }
}

TEST_F(Picker, ChoiceEventShowsTheChosenListAndRedrawsTheChoice) {
    // The picker is built on choice 0, so the order 2, 0, 1 makes each step a real change of list.
    for (std::intptr_t k : {2, 0, 1}) {
        setValue(picker.choice, k);
        qm::onPickerChoice(picker.choice, &picker);
        std::vector<bool> hidden = {true, true, true};
        hidden[static_cast<std::size_t>(k)] = false;
        EXPECT_EQ(hiddenLists(), hidden);
        EXPECT_EQ(now().controls[3].drawModes.back(), HOST_DRAW_REFRESH);
        EXPECT_EQ(value(picker.choice), k) << "the choice keeps what the user chose";
    }
}

TEST_F(Picker, ListEventCopiesThePickLowerIndexFirst) {
    // Choice 5 is out of range and behaves as 2: the pick is read from list 2 and copied to 0 and
    // 1. The list that was picked in is not set again.
    const struct {
        std::intptr_t choice;
        std::vector<std::size_t> copiedTo;
    } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {5, {0, 1}}};
    HostItem item = bone;
    for (const auto& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice));
        // Alternates between the two items, so each pick differs from what the lists hold after
        // the case before, and a copy that was not made would show.
        item = item == bone ? other : bone;
        const std::size_t list = c.choice > 2 ? 2 : static_cast<std::size_t>(c.choice);
        setValue(picker.choice, c.choice);
        setValue(picker.lists[list], word(item));
        // Counted after the test's own two sets, so that only those made by the handler are
        // compared.
        const std::size_t before = panels.calls(panel).size();
        qm::onPickerList(picker.lists[list], &picker);
        std::vector<std::size_t> sets;
        const std::vector<PanelCall> calls = panels.calls(panel);
        for (std::size_t i = before; i < calls.size(); ++i) {
            if (calls[i].op != PanelCall::Op::Set) continue;
            EXPECT_EQ(calls[i].code, HOST_CTL_VALUE);
            EXPECT_EQ(calls[i].intValue, word(item));
            sets.push_back(calls[i].control);
        }
        EXPECT_EQ(sets, c.copiedTo);
        for (HostControl* each : picker.lists)
            EXPECT_EQ(value(each), word(item));
        EXPECT_EQ(value(picker.choice), c.choice);
        EXPECT_EQ(picker.pickedItem(), item);
    }
}

TEST_F(Picker, NothingPickedReadsAsNone) {
    EXPECT_EQ(picker.pickedItem(), nullptr);
    picker.setPickedItem(other, 2);
    // Clears list 2 alone. Lists 0 and 1 still hold the other item, so a result of none proves
    // they are not consulted.
    setValue(picker.lists[2], 0);
    EXPECT_EQ(picker.pickedItem(), nullptr) << "the shown list decides";
}

TEST_F(Picker, MissingControlsAreSkippedSafely) {
    // A picker that was never built has no control handles. The calls that follow, with a missing
    // control or missing user data, must simply return; those without an expectation are checked
    // by the test reaching its end.
    qm::ItemPicker empty;
    qm::showPickerList(empty, 1);
    empty.setPickedItem(other, 1);
    EXPECT_EQ(empty.pickedItem(), nullptr);
    qm::onPickerChoice(nullptr, &empty);
    qm::onPickerList(nullptr, &empty);
    qm::onPickerList(picker.lists[0], nullptr);
    // A panel service that adds nothing leaves every handle none.
    qm::ItemPicker onNoPanel;
    onNoPanel.build(host.lookupFunction(), services, nullptr, 0, 0, kChoiceLabels);
    EXPECT_EQ(onNoPanel.choice, nullptr);
    EXPECT_EQ(onNoPanel.lists[0], nullptr);
}

// openOptions before any handler activation kept a lookup.
TEST(OpenOptions, WithoutAKeptLookupReportsThePanelsGlobal) {
    // The kept services are global and outlive a test, so they are put back. That happens before
    // the assertions, because a failing ASSERT returns at once and would leave the emptied
    // services to later tests.
    const qm::HostServices saved = qm::hostServices;
    qm::hostServices = qm::HostServices{};
    qm::SolverInstance instance;
    const HostError error = qm::openOptions(&instance);
    qm::hostServices = saved;
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Could not access Panels global!");
}

TEST(OpenOptions, WithoutAnInstanceOpensNothing) {
    standin::Host host;
    standin::PanelSystem panels;
    panels.install(host);
    const qm::HostServices saved = qm::hostServices;
    // With a working lookup in place, the missing instance is the one reason left for opening
    // nothing. It is not an error: the result is null, and no session or panel is left behind.
    qm::hostServices.lookup = host.lookupFunction();
    EXPECT_EQ(qm::openOptions(nullptr), nullptr);
    qm::hostServices = saved;
    EXPECT_EQ(panels.lastSession(), nullptr);
    EXPECT_TRUE(panels.livePanels().empty());
}

// A missing lookup and a lookup that does not know the service give the same result, a null panel.
TEST(InterfacePanel, NoneWithoutTheXPanelService) {
    EXPECT_EQ(qm::makeInterfacePanel(nullptr), nullptr);
    standin::Host host;  // offers no "LWXPanel" without a panel system
    EXPECT_EQ(qm::makeInterfacePanel(host.lookupFunction()), nullptr);
}

}  // namespace
