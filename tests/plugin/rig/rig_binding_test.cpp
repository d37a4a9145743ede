// Chain and controller discovery and the binding of the rig.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>

#include "support/fake_host.h"
#include "record/solver_instance.h"
#include "rig/rig_binding.h"

namespace {

using fake::item;

// Shoulder (object) > UpperArm > Forearm > Hand (bones of Shoulder), and a top-level HandCtrl.
class RigBinding : public testing::Test {
protected:
    // Members are initialised in the order written: the host first, then the items in it, then the
    // instance that refers to the shoulder. Moving one up would use something not yet built.
    fake::Host host;
    int shoulder = host.addItem("Shoulder");
    // The arguments are the name, the parent, the rest length and the item that owns the bone. The
    // lengths 2.5 and 2.0 are the ones the tests expect to find in a bound instance.
    int upperArm = host.addBone("UpperArm", shoulder, 2.5, shoulder);
    int forearm = host.addBone("Forearm", upperArm, 2.0, shoulder);
    int hand = host.addBone("Hand", forearm, 0.5, shoulder);
    // Only the root is set. The end item and the controller stay empty, so bindRig has to look for
    // them.
    qm::SolverInstance instance = [this] {
        qm::SolverInstance made;
        made.rootItem = item(shoulder);
        return made;
    }();

    // Filled bone lengths are the mark of a bound rig. An end item or a controller alone does not
    // count, as the tests of failed bindings show.
    bool bound() const { return !instance.boneLengths.empty(); }
};

TEST_F(RigBinding, TheCanonicalChainBindsWithEndControllerLengthsAndChannels) {
    const int ctrl = host.addItem("HandCtrl");
    qm::bindRig(qm::hostServices, instance);
    // The default end is the third bone down from the root, after UpperArm and Forearm.
    EXPECT_EQ(instance.endItem, item(hand));
    EXPECT_EQ(instance.controllerItem, item(ctrl));
    // Two lengths are kept, those of UpperArm and Forearm; the 0.5 of the hand is not among them.
    EXPECT_EQ(instance.boneLengths, (std::vector<double>{2.5, 2.0}));
    ASSERT_EQ(instance.angleEnvelopes.size(), 3u);
    EXPECT_NE(instance.stretchEnvelope, nullptr);
}

struct ControllerCase {
    const char* endName;
    // False gives an end bone without a name text, which is treated like an empty name.
    bool endNamed;
    const char* controllerName;
    bool found;
};

void PrintTo(const ControllerCase& c, std::ostream* out) {
    *out << "end \"" << c.endName << "\" controller \"" << c.controllerName << '"';
}

class DefaultController : public RigBinding, public testing::WithParamInterface<ControllerCase> {};

TEST_P(DefaultController, IsTheEndNameWithCtrlAndCountSuffixesIgnoredOnCandidates) {
    // The end bone is renamed before the first binding, since the wanted controller name is made
    // from it.
    host.items[static_cast<std::size_t>(hand)].name = GetParam().endName;
    host.items[static_cast<std::size_t>(hand)].named = GetParam().endNamed;
    // The holder puts the controller one level below the top, so the search has to descend to find
    // it.
    const int holder = host.addItem("Holder");
    const int ctrl = host.addItem(GetParam().controllerName, holder);
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.controllerItem, GetParam().found ? item(ctrl) : nullptr);
    EXPECT_EQ(bound(), GetParam().found);
}

// The wanted name is the full name of the end plus "Ctrl", and only the candidate loses its
// suffix. For "Hand (2)" the wanted text is "Hand (2)Ctrl"; a candidate of that very name is
// reduced to "Hand" and fails, and "HandCtrl" differs too. An end without a name asks for plain
// "Ctrl".
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultController,
    testing::Values(
        ControllerCase{"Hand", true, "HandCtrl", true}, ControllerCase{"Hand", true, "HandCtrl (2)", true},
        ControllerCase{"Hand", true, "HandCtrl(2)", true}, ControllerCase{"Hand", true, "HandCtrl(12)", true},
        ControllerCase{"Hand", true, "HandCtrl (2", false}, ControllerCase{"Hand", true, "HandCtrl  (2)", false},
        ControllerCase{"Hand", true, "handCtrl", false}, ControllerCase{"Hand", true, "handctrl", false},
        ControllerCase{"Hand", true, "HandCtrl2", false}, ControllerCase{"Hand", true, "Hand Ctrl", false},
        ControllerCase{"Hand (2)", true, "Hand (2)Ctrl", false}, ControllerCase{"Hand (2)", true, "HandCtrl", false},
        ControllerCase{"", false, "Ctrl", true}, ControllerCase{"", false, "Ctrl (3)", true}));

TEST_F(RigBinding, TheControllerIsLookedForBelowTheTopAncestorOfTheSelection) {
    const int stage = host.addItem("Stage");
    const int ctrl = host.addItem("HandCtrl", stage);
    const int elsewhere = host.addItem("Elsewhere");
    const int selected = host.addItem("Selected", elsewhere);
    // The first selected item leads up to Elsewhere, and HandCtrl lies under Stage. That Stage is
    // selected as well does not help.
    host.selection = {selected, stage};
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.controllerItem, nullptr);

    // The default search runs only while the end item is missing, so it has to be cleared for a
    // second attempt.
    instance.endItem = nullptr;
    // Selecting the controller itself is enough: the climb reaches Stage, and the search comes
    // back down to it.
    host.selection = {ctrl};
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.controllerItem, item(ctrl));
}

TEST_F(RigBinding, AnEndItemOutsideTheChainLeavesTheRigUnbound) {
    const int ctrl = host.addItem("HandCtrl");
    // Tip hangs below the hand, one generation beyond the end that the default search would take.
    const int tip = host.addBone("Tip", hand, 0.2, shoulder);
    // With both items given, no search replaces them. The chain then does not fit, and the binding
    // stops without discarding the chosen end item.
    instance.endItem = item(tip);
    instance.controllerItem = item(ctrl);
    qm::bindRig(qm::hostServices, instance);
    EXPECT_FALSE(bound());
    EXPECT_TRUE(instance.angleEnvelopes.empty());
    EXPECT_EQ(instance.endItem, item(tip));
}

TEST_F(RigBinding, NothingIsBoundWithoutAController) {
    qm::bindRig(qm::hostServices, instance);
    // The end item is stored even though the binding fails for want of a controller, and that
    // decides what the second call does.
    EXPECT_EQ(instance.endItem, item(hand));
    EXPECT_FALSE(bound());
    EXPECT_TRUE(instance.angleEnvelopes.empty());
    // With the end item in place the controller is not searched for again.
    host.calls.clear();
    host.addItem("HandCtrl");
    qm::bindRig(qm::hostServices, instance);
    EXPECT_TRUE(host.calls.empty());
    // A controller that appears later is not noticed as long as the end item is set, although the
    // rig is still unbound.
    EXPECT_EQ(instance.controllerItem, nullptr);
}

struct LengthCase {
    double upper;
    double middle;
    bool binds;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.upper << ", " << c.middle; }

class RestLengths : public RigBinding, public testing::WithParamInterface<LengthCase> {};

TEST_P(RestLengths, BindOnlyWhenBothAreAtLeastTheShortestBone) {
    // The controller is present, so the lengths alone decide whether the rig binds.
    host.addItem("HandCtrl");
    host.items[static_cast<std::size_t>(upperArm)].restLength = GetParam().upper;
    host.items[static_cast<std::size_t>(forearm)].restLength = GetParam().middle;
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(bound(), GetParam().binds);
    // Lengths and envelopes appear together or not at all; a refused length leaves no half-bound
    // rig.
    EXPECT_EQ(instance.angleEnvelopes.empty(), !GetParam().binds);
    if (GetParam().binds) {
        // The lengths are stored as the host gives them, so the case of -1e-15 keeps its sign.
        EXPECT_EQ(instance.boneLengths, (std::vector<double>{GetParam().upper, GetParam().middle}));
    }
}

// The limit applies to the magnitude and includes 1e-15: both 1e-15 and -1e-15 bind, while
// 9.99e-16 of either sign does not. One bad length is enough to refuse, and neither NaN nor
// infinity is accepted.
INSTANTIATE_TEST_SUITE_P(Bounds, RestLengths,
                         testing::Values(LengthCase{1.0, 1.0, true}, LengthCase{0.0, 1.0, false},
                                         LengthCase{1.0, 0.0, false}, LengthCase{1e-15, 1e-15, true},
                                         LengthCase{-1e-15, 1.0, true}, LengthCase{1.0, 9.99e-16, false},
                                         LengthCase{-9.99e-16, 1.0, false}, LengthCase{9.9e-16, 1.0, false},
                                         LengthCase{1e-15, 0.0, false},
                                         LengthCase{std::numeric_limits<double>::quiet_NaN(), 1.0, false},
                                         LengthCase{1.0, std::numeric_limits<double>::infinity(), false}));

TEST_F(RigBinding, ABoundRigMakesNoHostCall) {
    host.addItem("HandCtrl");
    qm::bindRig(qm::hostServices, instance);
    ASSERT_TRUE(bound());
    // The log is cleared after the first binding, so that only the repeated calls are counted.
    host.calls.clear();
    qm::bindRig(qm::hostServices, instance);
    qm::bindRig(qm::hostServices, instance);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RigBinding, ABoundRigKeepsItsLengthsWhenTheEndItemChanges) {
    const int ctrl = host.addItem("HandCtrl");
    qm::bindRig(qm::hostServices, instance);
    const int other = host.addBone("Other", forearm, 9.0, shoulder);
    // If the second call read the host again, the first length would become 7.0.
    host.items[static_cast<std::size_t>(upperArm)].restLength = 7.0;
    instance.endItem = item(other);
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.endItem, item(other));
    EXPECT_EQ(instance.controllerItem, item(ctrl));
    EXPECT_EQ(instance.boneLengths, (std::vector<double>{2.5, 2.0}));
}

// The animator picked a second hand bone; it is stored by name with the controller's name.
class StoredNames : public RigBinding {
protected:
    // The default search would look for "HandCtrl", so a rig that ends up with ArmCtrl must have
    // used the stored name.
    int armCtrl = host.addItem("ArmCtrl");
    int handCtrl = host.addItem("HandCtrl");
    // This bone is added after Hand and is thus a later child of Forearm. The default search
    // follows first children and would not pick it.
    int pickedHand = host.addBone("Hand (2)", forearm, 0.5, shoulder);

    // A null argument leaves that name unset, which is how a test stores only one of the two.
    void store(const char* controller, const char* end) {
        if (controller) instance.pendingControllerName = controller;
        if (end) instance.pendingEndName = end;
    }
};

TEST_F(StoredNames, TheControllerIsFoundByItsExactName) {
    store("ArmCtrl", "Hand");
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.controllerItem, item(armCtrl));
    // Once used, both names are cleared, so a later call does not resolve them again.
    EXPECT_FALSE(instance.pendingControllerName);
    EXPECT_FALSE(instance.pendingEndName);
}

TEST_F(StoredNames, AnEndItemBelowTheControllerIsTakenFirst) {
    // Below the controller, base names count: "Hand (5)" stands for the stored "Hand" and is
    // preferred to the bone of exactly that name in the arm.
    const int underCtrl = host.addItem("Hand (5)", armCtrl);
    store("ArmCtrl", "Hand");
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.endItem, item(underCtrl));
}

TEST_F(StoredNames, AnEndItemNotBelowTheControllerIsFoundInTheRootsHierarchy) {
    // ArmCtrl has no children here, so the search moves on to the hierarchy of the root.
    store("ArmCtrl", "Hand (2)");
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.endItem, item(pickedHand));
    EXPECT_EQ(instance.controllerItem, item(armCtrl));
    // The picked bone hangs from Forearm just as Hand does, so it is a valid end of the chain.
    EXPECT_TRUE(bound());
}

TEST_F(StoredNames, TheRootsHierarchyIsSearchedWithExactNames) {
    store("ArmCtrl", "Hand (7)");  // no item carries this name; "Hand" must not stand in for it
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.endItem, item(hand));  // the default end bone again
}

TEST_F(StoredNames, ReloadingAStoredRigReplacesTheDefaultBinding) {
    qm::bindRig(qm::hostServices, instance);  // at creation: default end bone and HandCtrl
    ASSERT_EQ(instance.controllerItem, item(handCtrl));
    ASSERT_TRUE(bound());
    store("ArmCtrl", "Hand (2)");
    // A bound rig is normally left as it is, but a pair of stored names takes precedence and
    // replaces both items.
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.controllerItem, item(armCtrl));
    EXPECT_EQ(instance.endItem, item(pickedHand));
    EXPECT_EQ(instance.boneLengths, (std::vector<double>{2.5, 2.0}));
}

TEST_F(StoredNames, AMissingStoredControllerLeavesTheRigWithoutController) {
    store("Gone", "Hand (2)");
    qm::bindRig(qm::hostServices, instance);
    // HandCtrl exists but does not stand in for the missing item: the end was found by its stored
    // name, so the default search does not run.
    EXPECT_EQ(instance.controllerItem, nullptr);
    EXPECT_EQ(instance.endItem, item(pickedHand));
    EXPECT_FALSE(bound());
}

TEST_F(StoredNames, OneStoredNameAloneIsNeverResolved) {
    store(nullptr, "Hand (2)");
    qm::bindRig(qm::hostServices, instance);
    EXPECT_EQ(instance.endItem, item(hand));
    EXPECT_EQ(instance.controllerItem, item(handCtrl));
    // The lone name stays stored while the defaults are bound, so it is neither used nor lost.
    EXPECT_EQ(instance.pendingEndName, "Hand (2)");

    // A fresh instance covers the opposite half, a controller name without an end name.
    qm::SolverInstance other;
    other.rootItem = item(shoulder);
    other.pendingControllerName = "ArmCtrl";
    qm::bindRig(qm::hostServices, other);
    EXPECT_EQ(other.controllerItem, item(handCtrl));
    EXPECT_EQ(other.pendingControllerName, "ArmCtrl");
}

TEST_F(StoredNames, NamesAreNotResolvedWithoutARootItem) {
    instance.rootItem = nullptr;
    store("ArmCtrl", "Hand (2)");
    qm::bindRig(qm::hostServices, instance);
    // Both names remain stored, so they can still be resolved once a root item is set.
    EXPECT_TRUE(instance.pendingControllerName && instance.pendingEndName);
    EXPECT_EQ(instance.controllerItem, nullptr);
}

}  // namespace
