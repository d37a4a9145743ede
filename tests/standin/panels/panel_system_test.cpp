// The stand-in panel services driven through their C tables, as a plug-in drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/item_info.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/panels/panel_system.h"

namespace {

using standin::ControlAddress;
using standin::PanelAction;

// Gives each test a host with a small scene, a panel system installed on it and one empty panel.
// Tests build controls through the C table, queue scripts on the panel system, open the panel, and
// then check the recorded session or a fresh snapshot.
class PanelServices : public testing::Test {
protected:
    void SetUp() override {
        // The system has to be installed before the lookup below, which is expected to find its
        // table.
        panels.install(host);
        standin::Scene& scene = host.scene();
        // The order of creation matters: the item lists are expected to offer the items in just
        // this order.
        shoulder = scene.createItem(standin::ItemKind::Object, "Shoulder");
        upperArm = scene.createBone(shoulder, "UpperArm");
        hand = scene.createBone(shoulder, "Hand", upperArm);
        ctrl = scene.createItem(standin::ItemKind::Object, "HandCtrl");
        tailBone = scene.createBone(ctrl, "Tail");
        scene.createItem(standin::ItemKind::Light, "Key");
        scene.createItem(standin::ItemKind::Camera, "Camera");
        services = static_cast<const HostPanelFuncs*>(host.lookupFunction()(HOST_PANEL_SERVICES_NAME, 0));
        // ASSERT ends SetUp at once, and gtest then skips the test body but still runs TearDown.
        ASSERT_EQ(services, standin::PanelSystem::panelServices());
        panel = services->create("Test Panel", services);
        ASSERT_NE(panel, nullptr);
    }

    void TearDown() override {
        // The services pointer is null if the lookup found nothing. The panel can be null as well,
        // since the test that destroys it from an event clears the handle, so destroy is then
        // called with null.
        if (services != nullptr) services->destroy(panel);
    }

    // The width is that of the list field alone; the width the control reports also includes the
    // label area. The count gives the length of the leftOut array.
    HostControl* addList(std::int32_t itemType, const char* label, std::int32_t width = 100,
                         const HostItem* leftOut = nullptr, std::int32_t count = 0) {
        HostControlDesc desc{};
        desc.itemList = {HOST_DESC_ITEM_LIST, host.lookupFunction(), itemType, leftOut, count, width};
        return services->addControl(panel, HOST_CONTROL_ITEM_LIST, &desc, label);
    }
    HostControl* addChoice(const char* const* labels, const char* label = "Pick") {
        HostControlDesc desc{};
        desc.choice = {HOST_DESC_CHOICE, labels, 0};
        return services->addControl(panel, HOST_CONTROL_CHOICE, &desc, label);
    }
    HostControl* addFloat(const char* label) {
        // Only the type tag is set; value-initialisation leaves the rest of the description zero.
        HostControlDesc desc{};
        desc.flt.type = HOST_DESC_FLOAT;
        return services->addControl(panel, HOST_CONTROL_FLOAT, &desc, label);
    }
    // Coordinates, user data and event functions all travel as an integer of pointer size, so
    // callers cast pointers to std::intptr_t first.
    static void setWord(HostControl* control, std::int32_t attribute, std::intptr_t word) {
        HostValue value{};
        value.intv = {HOST_VALUE_INT, word};
        control->set(control, attribute, &value);
    }
    static std::intptr_t word(HostControl* control, std::int32_t attribute) {
        HostValue value{};
        // The preset -1 shows when get leaves the record alone; a preset 0 could pass for a real
        // answer.
        value.intv = {HOST_VALUE_INT, -1};
        control->get(control, attribute, &value);
        return value.intv.value;
    }
    // Queues the script before opening, because the blocking open plays it to the end before it
    // returns. The result is 1 when the script closes the panel with ok and 0 when it is
    // cancelled, runs out or is stopped.
    std::int32_t open(std::vector<PanelAction> actions, standin::OnRefusal onRefusal = standin::OnRefusal::GoOn) {
        panels.queueScript({std::move(actions), onRefusal});
        return services->open(panel, HOST_PANEL_OPEN_BLOCKING | HOST_PANEL_OPEN_CANCEL);
    }
    // Reads the panel as it is at the moment of the call, so a snapshot taken earlier does not
    // follow later changes. It works on open and closed panels alike.
    standin::PanelSnapshot now() const {
        standin::PanelSnapshot snapshot;
        EXPECT_TRUE(panels.snapshot(panel, snapshot));
        return snapshot;
    }

    standin::Host host;
    // Members are destroyed in reverse order, so the panel system goes before the host it was
    // installed on.
    standin::PanelSystem panels;
    const HostPanelFuncs* services = nullptr;
    HostPanel panel = nullptr;
    standin::ItemId shoulder = 0, upperArm = 0, hand = 0, ctrl = 0, tailBone = 0;
};

TEST_F(PanelServices, ItemListsOfferTheItemsOfTheirTypeCode) {
    // Code 5 offers every item, 0 the objects without their bones, 1 lights, 2 cameras and 3
    // bones. Codes 4 and -1 still give a list, but an empty one.
    const struct {
        std::int32_t type;
        std::vector<std::string> entries;
    } cases[] = {
        {5, {"Shoulder", "UpperArm", "Hand", "HandCtrl", "Tail", "Key", "Camera"}},
        {0, {"Shoulder", "HandCtrl"}},
        {1, {"Key"}},
        {2, {"Camera"}},
        {3, {"UpperArm", "Hand", "Tail"}},
        {4, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        addList(c.type, "List");
        // Each round adds one more list to the same panel, so the newest control is the one to
        // look at.
        EXPECT_EQ(now().controls.back().entries, c.entries) << "type " << c.type;
    }
    // Items left out are named by handle, and the others keep their order.
    const HostItem leftOut[] = {standin::toHostItem(hand), standin::toHostItem(ctrl)};
    addList(5, "Some", 100, leftOut, 2);
    EXPECT_EQ(now().controls.back().entries,
              (std::vector<std::string>{"Shoulder", "UpperArm", "Tail", "Key", "Camera"}));
}

TEST_F(PanelServices, ListWithoutAnItemServiceOffersNothing) {
    HostControlDesc desc{};
    // The second member, the lookup function, is null here. The control is still created, only
    // without entries.
    desc.itemList = {HOST_DESC_ITEM_LIST, nullptr, 5, nullptr, 0, 100};
    ASSERT_NE(services->addControl(panel, HOST_CONTROL_ITEM_LIST, &desc, "List"), nullptr);
    EXPECT_TRUE(now().controls.back().entries.empty());
    // The pick is refused because nothing is on offer, but the script goes on to ok, so open still
    // returns 1.
    EXPECT_EQ(open({PanelAction::pick(ControlAddress::at(0), "Hand"), PanelAction::ok()}), 1);
    ASSERT_EQ(panels.lastSession()->refusals.size(), 1u);
}

TEST_F(PanelServices, ControlsReportTheirPlaceAndWidth) {
    HostControl* list = addList(5, "All  ", 160);
    // The array of label pointers lives only until the end of this statement, while the width is
    // asked for further down, so the labels must have been read by then.
    HostControl* choice = addChoice(std::vector<const char*>{"A", "I", "B", nullptr}.data(), "      ");
    HostControl* field = addFloat("Max Stretch(0-1.0)");
    setWord(list, HOST_CTL_X, 9);
    setWord(list, HOST_CTL_Y, 8);
    EXPECT_EQ(word(list, HOST_CTL_X), 9);
    EXPECT_EQ(word(list, HOST_CTL_Y), 8);
    // DejaVu Sans advances (thousandths): A 684, l 278, blank 318; 18.76 rounds up to 19, then
    // the 6 between label and field.
    EXPECT_EQ(word(list, HOST_CTL_W), 19 + 6 + 160);
    // Six blanks 19.08 -> 20, + 6; buttons of 16 (A 6.84 + 8 and B 6.86 + 8 round up to 15 < 16).
    EXPECT_EQ(word(choice, HOST_CTL_W), 20 + 6 + 3 * 16);
    // The label area is taken from the snapshot and not worked out here, so this checks only that
    // the field adds 64 to it.
    EXPECT_EQ(word(field, HOST_CTL_W), now().controls[2].labelWidth + 64);
    EXPECT_EQ(word(field, HOST_CTL_H), 13);
    HostValue untouched{};
    untouched.intv = {HOST_VALUE_INT, 1234};
    list->get(list, 99, &untouched);
    EXPECT_EQ(untouched.intv.value, 1234) << "an unknown attribute leaves the record alone";
}

TEST_F(PanelServices, PanelAttributesTakeIntegers) {
    // Relies on the four attribute codes being consecutive. X is 0 and H is 3, which is why x ends
    // up as 100 and the height as 103. Panel attributes are passed as a plain int, without the
    // HostValue record that controls use.
    for (std::int32_t attribute = HOST_PAN_X; attribute <= HOST_PAN_H; ++attribute) {
        int value = 100 + attribute;
        services->set(panel, attribute, &value);
        int read = 0;
        services->get(panel, attribute, &read);
        EXPECT_EQ(read, 100 + attribute);
    }
    const standin::PanelSnapshot snapshot = now();
    EXPECT_EQ(snapshot.title, "Test Panel");
    EXPECT_EQ(snapshot.x, 100);
    EXPECT_EQ(snapshot.height, 103);
}

TEST_F(PanelServices, UnknownKindsAndMismatchedDescriptionsAddNothing) {
    HostControlDesc desc{};
    // This description is valid for a float control, so each call below has one thing wrong: an
    // unknown kind, a kind that does not match the tag, no description, no kind, or no panel.
    desc.flt.type = HOST_DESC_FLOAT;
    EXPECT_EQ(services->addControl(panel, "SliderControl", &desc, "x"), nullptr);
    EXPECT_EQ(services->addControl(panel, HOST_CONTROL_CHOICE, &desc, "x"), nullptr);
    EXPECT_EQ(services->addControl(panel, HOST_CONTROL_FLOAT, nullptr, "x"), nullptr);
    EXPECT_EQ(services->addControl(panel, nullptr, &desc, "x"), nullptr);
    EXPECT_EQ(services->addControl(nullptr, HOST_CONTROL_FLOAT, &desc, "x"), nullptr);
    EXPECT_TRUE(now().controls.empty());
    // A missing label is no error; it becomes an empty one.
    EXPECT_NE(services->addControl(panel, HOST_CONTROL_FLOAT, &desc, nullptr), nullptr);
    EXPECT_EQ(now().controls.at(0).label, "");
}

// Event functions record what the host gave them; the one of the choice shows the list.
struct EventLog {
    std::vector<std::pair<HostControl*, void*>> calls;
    // May stay null, in which case the event is only recorded.
    HostControl* listToShow = nullptr;
};

// Runs while the script is being played, so the list it shows is already visible to the next
// action.
void HOST_CALL recordEvent(HostControl* control, void* data) {
    auto* log = static_cast<EventLog*>(data);
    log->calls.emplace_back(control, data);
    if (log->listToShow != nullptr) log->listToShow->draw(log->listToShow, HOST_DRAW_SHOW);
}

TEST_F(PanelServices, ListHiddenBeforeOpeningStaysHiddenUntilShown) {
    HostControl* list = addList(3, "Bone ");
    const char* labels[] = {"A", "B", nullptr};
    HostControl* choice = addChoice(labels);
    addFloat("Value");
    EventLog log;
    log.listToShow = list;
    // The log's address is the user data, so the event function receives it as its second
    // argument. The log must therefore outlive the open call.
    setWord(choice, HOST_CTL_USERDATA, reinterpret_cast<std::intptr_t>(&log));
    setWord(choice, HOST_CTL_EVENT, reinterpret_cast<std::intptr_t>(&recordEvent));
    // Hiding comes first, so that the redraw and the ghosting act on a list that is already
    // hidden.
    list->draw(list, HOST_DRAW_HIDE);
    list->draw(list, HOST_DRAW_REFRESH);
    list->draw(list, HOST_DRAW_GHOST);

    // The first pick is refused because the list is hidden. Choosing button 1 fires the event that
    // shows the list, so the second snapshot sees it and the same pick now succeeds. The refusal
    // does not stop the script, and ok makes the result 1.
    EXPECT_EQ(open({PanelAction::snapshot(), PanelAction::pick(ControlAddress::labelled("Bone "), "Hand"),
                    PanelAction::choose(ControlAddress::at(1), 1), PanelAction::snapshot(),
                    PanelAction::pick(ControlAddress::labelled("Bone "), "Hand"), PanelAction::ok()}),
              1);
    const standin::PanelSession& session = *panels.lastSession();
    ASSERT_EQ(session.snapshots.size(), 2u);
    EXPECT_FALSE(session.snapshots[0].controls[0].visible) << "a redraw or ghosting does not show a hidden list";
    EXPECT_TRUE(session.snapshots[0].controls[1].visible) << "opening shows the other controls";
    EXPECT_TRUE(session.snapshots[0].controls[2].visible);
    EXPECT_TRUE(session.snapshots[1].controls[0].visible);
    ASSERT_EQ(session.refusals.size(), 1u);
    // Refusals name their action by its place in the script, counted from 0 and including
    // snapshots, so 1 is the first pick.
    EXPECT_EQ(session.refusals[0].action, 1u);
    EXPECT_EQ(session.refusals[0].reason, "control 0 (\"Bone \") is hidden");
    // A list's value is the handle of the picked item, while a choice's value is the index of its
    // button.
    EXPECT_EQ(word(list, HOST_CTL_VALUE), reinterpret_cast<std::intptr_t>(standin::toHostItem(hand)));
    EXPECT_EQ(word(choice, HOST_CTL_VALUE), 1);
    // Only the choice has an event function, and it was used once.
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].first, choice);
    EXPECT_EQ(log.calls[0].second, &log);
    EXPECT_FALSE(now().open);
}

TEST_F(PanelServices, UserActionsAreCheckedAsAUserWouldBeStopped) {
    addList(0, "Items");
    const char* labels[] = {"A", "I", "B", nullptr};
    // Two choices with the same blank label make the number necessary. It counts from 0 among
    // controls with that label, so number 1 is the second of them, controls[2], and number 2 does
    // not exist.
    addChoice(labels, "      ");
    addChoice(labels, "      ");
    HostControl* field = addFloat("Value");
    HostControl* ghost = addFloat("Ghost");
    // Ghosted before opening, and still ghosted when the script tries to type into it: opening
    // does not undo it.
    ghost->draw(ghost, HOST_DRAW_GHOST);
    const struct {
        PanelAction action;
        const char* reason;  // none: taken
    } cases[] = {
        {PanelAction::pick(ControlAddress::at(0), "HandCtrl"), nullptr},
        {PanelAction::pick(ControlAddress::at(0), "Hand"), "offers no item named \"Hand\""},
        {PanelAction::pick(ControlAddress::at(0), "handctrl"), "offers no item"},
        {PanelAction::pick(ControlAddress::at(1), "HandCtrl"), "is a ChoiceControl, not a LWListControl"},
        {PanelAction::choose(ControlAddress::labelled("      ", 1), 2), nullptr},
        {PanelAction::choose(ControlAddress::labelled("      ", 2), 0), "no control labelled \"      \" number 2"},
        {PanelAction::choose(ControlAddress::at(1), 3), "has 3 buttons, no button 3"},
        {PanelAction::type(ControlAddress::labelled("Value"), " 1.5 "), nullptr},
        {PanelAction::type(ControlAddress::labelled("Value"), "1.5x"), "is not a number"},
        {PanelAction::type(ControlAddress::labelled("Ghost"), "1"), "is ghosted"},
        {PanelAction::type(ControlAddress::at(12), "1"), "no control 12 on the panel, which has 5"},
        {PanelAction::pickNone(ControlAddress::labelled("Value")), "is a FloatControl"},
    };
    std::vector<PanelAction> actions;
    for (const auto& c : cases)
        actions.push_back(c.action);
    // The default is to go on after a refusal, so all twelve actions are played, and nine of them
    // are refused.
    EXPECT_EQ(open(actions), 0) << "no ok: the end of the script cancels";
    const standin::PanelSession& session = *panels.lastSession();
    EXPECT_EQ(session.closedBy, standin::PanelClose::ScriptEnded);
    EXPECT_EQ(session.actionsPlayed, std::size(cases));
    // Walks the refusals in step with the cases that expect one. The ASSERT in the loop guards the
    // indexing, and the comparison after it catches refusals beyond the expected ones.
    std::size_t refusal = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].reason == nullptr) continue;
        ASSERT_LT(refusal, session.refusals.size());
        EXPECT_EQ(session.refusals[refusal].action, i);
        EXPECT_NE(session.refusals[refusal].reason.find(cases[i].reason), std::string::npos)
            << session.refusals[refusal].reason;
        ++refusal;
    }
    EXPECT_EQ(refusal, session.refusals.size());
    const standin::PanelSnapshot& final = session.final;
    // The refused actions that came later left these values alone: the list keeps HandCtrl after
    // three bad picks, and the field keeps 1.5 after "1.5x".
    EXPECT_EQ(final.controls[0].itemName, "HandCtrl");
    EXPECT_EQ(final.controls[2].choiceIndex, 2);
    EXPECT_EQ(final.controls[3].number, 1.5);
    HostValue value{};
    value.flt = {HOST_VALUE_FLOAT, 0.0};
    field->get(field, HOST_CTL_VALUE, &value);
    EXPECT_EQ(value.flt.value, 1.5) << "the controls keep their values after closing";
}

TEST_F(PanelServices, FloatFieldsShowSixDigitsAndKeepTheDouble) {
    HostControl* field = addFloat("Value");
    // Six significant digits are shown, not six decimals: 0.1234567890123 becomes 0.123457, and
    // 1500000 switches to 1.5e+06 because its exponent reaches the precision.
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {0.25, "0.25"}, {0.1234567890123, "0.123457"}, {-0.2, "-0.2"}, {1e-7, "1e-07"}, {1500000.0, "1.5e+06"}};
    for (const auto& c : cases) {
        HostValue value{};
        value.flt = {HOST_VALUE_FLOAT, c.value};
        field->set(field, HOST_CTL_VALUE, &value);
        EXPECT_EQ(now().controls[0].valueText, c.shown);
        // Cleared first, so that a get that writes nothing cannot pass by returning what was just
        // set.
        value.flt.value = 0.0;
        field->get(field, HOST_CTL_VALUE, &value);
        EXPECT_EQ(value.flt.value, c.value);
    }
}

TEST_F(PanelServices, StopOnRefusalClosesWithCancelAndPlaysNoMore) {
    addFloat("Value");
    EXPECT_EQ(open({PanelAction::type(ControlAddress::at(0), "1"), PanelAction::type(ControlAddress::at(0), "x"),
                    PanelAction::type(ControlAddress::at(0), "2"), PanelAction::ok()},
                   standin::OnRefusal::Stop),
              0);
    const standin::PanelSession& session = *panels.lastSession();
    EXPECT_EQ(session.closedBy, standin::PanelClose::StoppedOnRefusal);
    // The refused action counts as played: "1" is taken and "x" is refused, which makes two. The
    // "2" is never typed, so the field stays at 1.0.
    EXPECT_EQ(session.actionsPlayed, 2u);
    EXPECT_EQ(session.final.controls[0].number, 1.0);
}

TEST_F(PanelServices, EachOpenTakesTheNextScript) {
    addFloat("Value");
    // Scripts are taken in the order they were queued, one for each blocking open. The refusal
    // rule is left out here and takes its default.
    panels.queueScript({{PanelAction::ok()}});
    panels.queueScript({{PanelAction::cancel()}});
    const std::int32_t flags = HOST_PANEL_OPEN_BLOCKING | HOST_PANEL_OPEN_CANCEL;
    EXPECT_EQ(services->open(panel, flags), 1);
    EXPECT_EQ(services->open(panel, flags), 0);
    EXPECT_EQ(panels.lastSession()->closedBy, standin::PanelClose::Cancel);
    EXPECT_EQ(services->open(panel, flags), 0) << "no script left: closed at once";
    EXPECT_EQ(panels.lastSession()->closedBy, standin::PanelClose::ScriptEnded);
    // The open that found no script is recorded as a session too.
    EXPECT_EQ(panels.sessions().size(), 3u);
    EXPECT_EQ(panels.pendingScripts(), 0u);
}

// The panel handle arrives as the control's user data, which the test sets before opening.
void HOST_CALL destroyOwnPanel(HostControl* /*control*/, void* data) {
    standin::PanelSystem::panelServices()->destroy(static_cast<HostPanel>(data));
}

TEST_F(PanelServices, PanelDestroyedByItsOwnEventClosesAndGoes) {
    HostControl* field = addFloat("Value");
    setWord(field, HOST_CTL_USERDATA, reinterpret_cast<std::intptr_t>(panel));
    setWord(field, HOST_CTL_EVENT, reinterpret_cast<std::intptr_t>(&destroyOwnPanel));
    // Typing fires the event, which destroys the panel in the middle of the script. The ok after
    // it has no effect, and open must still return, with 0, although its panel is gone.
    EXPECT_EQ(open({PanelAction::type(ControlAddress::at(0), "1"), PanelAction::ok()}), 0);
    EXPECT_EQ(panels.lastSession()->closedBy, standin::PanelClose::PanelDestroyed);
    EXPECT_TRUE(panels.livePanels().empty());
    // The old handles are now unknown and ignored.
    setWord(field, HOST_CTL_X, 5);
    EXPECT_EQ(services->open(panel, HOST_PANEL_OPEN_BLOCKING), 0);
    EXPECT_EQ(services->addControl(panel, HOST_CONTROL_FLOAT, nullptr, "x"), nullptr);
    // Keeps TearDown from passing on the handle of the panel that is already destroyed.
    panel = nullptr;
}

TEST_F(PanelServices, OpenWithoutBlockingShowsThePanelAndReturns) {
    addFloat("Value");
    panels.queueScript({{PanelAction::cancel()}});
    // Without the blocking flag the result 1 comes back at once and the panel stays open, leaving
    // it to TearDown to destroy it.
    EXPECT_EQ(services->open(panel, 0), 1);
    EXPECT_TRUE(now().open);
    EXPECT_TRUE(now().controls[0].visible);
    EXPECT_EQ(panels.pendingScripts(), 1u) << "no user plays a script on a panel that does not wait";
    EXPECT_TRUE(panels.sessions().empty());
}

TEST_F(PanelServices, NoPanelWhenRefusedOrServedByNoSystem) {
    panels.refuseNewPanels(true);
    EXPECT_EQ(services->create("Other", services), nullptr);
    panels.refuseNewPanels(false);
    standin::Host other;  // current now, without a panel system
    // The table is the same for all hosts. Which system serves a call depends on the host that is
    // current, so the fixture's panel system is not asked here.
    EXPECT_EQ(services->create("Other", services), nullptr);
    host.makeCurrent();
    HostPanel again = services->create("Other", services);
    EXPECT_NE(again, nullptr);
    services->destroy(again);
}

TEST_F(PanelServices, XPanelsAreKeptAsDescribed) {
    const auto* xpanels = static_cast<const HostXPanelFuncs*>(host.lookupFunction()(HOST_XPANEL_NAME, 0));
    ASSERT_EQ(xpanels, standin::PanelSystem::xpanelServices());
    // An entry with id 0 ends each array. The null name in the second entry is kept as an absent
    // name, not as an empty one.
    const HostXPanelEntry controls[] = {{1, "Strength", "float"}, {2, nullptr, "int"}, {0, nullptr, nullptr}};
    const HostXPanelEntry data[] = {{1, "Strength", "float"}, {0, nullptr, nullptr}};
    HostXPanel xpanel = xpanels->create(HOST_XPANEL_VIEW, controls);
    ASSERT_NE(xpanel, nullptr);
    standin::XPanelInfo info;
    ASSERT_TRUE(panels.xpanel(xpanel, info));
    EXPECT_EQ(info.kind, HOST_XPANEL_VIEW);
    EXPECT_EQ(info.controls,
              (std::vector<standin::XPanelEntryCopy>{{1, "Strength", "float"}, {2, std::nullopt, "int"}}));
    EXPECT_FALSE(info.described);
    // Lambdas without captures convert to plain function pointers, which is what describe takes
    // and what the comparison below needs.
    auto get = [](void*, std::uint32_t) -> void* { return nullptr; };
    auto set = [](void*, std::uint32_t, void*) -> std::int32_t { return 1; };
    xpanels->describe(xpanel, data, get, set);
    // The info is a copy, so it has to be fetched again to see what describe changed.
    ASSERT_TRUE(panels.xpanel(xpanel, info));
    EXPECT_TRUE(info.described);
    EXPECT_EQ(info.data.size(), 1u);
    EXPECT_EQ(info.get, static_cast<HostXPanelGetFunc>(get));
    EXPECT_EQ(xpanels->create(7, controls), nullptr) << "only the view and form kinds";
    // The refused create must not leave an entry behind.
    EXPECT_EQ(panels.xpanels().size(), 1u);
    xpanels->destroy(xpanel);
    EXPECT_FALSE(panels.xpanel(xpanel, info));
    xpanels->destroy(xpanel);  // a stale handle is ignored
}

}  // namespace
