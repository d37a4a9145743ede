// The instance operations: creation, destruction, copying, description, used items, id changes.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "instance/instance_lifecycle.h"
#include "instance/item_references.h"
#include "module/service_entries.h"
#include "record/solver_instance.h"

namespace {

using fake::item;

// Hands each record back through destroyInstance, the counterpart of createInstance, so every test
// that creates an instance also runs its destruction. unique_ptr skips the deleter for null, which
// is why the null case is called directly in a test below.
struct InstanceDeleter {
    void operator()(qm::SolverInstance* instance) const { qm::destroyInstance(instance); }
};
using InstancePtr = std::unique_ptr<qm::SolverInstance, InstanceDeleter>;

// Passes null for the error pointer, so creation also has to cope with a caller that wants no
// error text.
InstancePtr create(HostItem item) {
    return InstancePtr(static_cast<qm::SolverInstance*>(qm::createInstance(nullptr, item, nullptr)));
}

// Walks to the ending null without any bound: the list itself must not be null and must be
// terminated, even when it has no items.
std::vector<HostItem> listUntilNone(const HostItem* list) {
    std::vector<HostItem> items;
    while (*list != nullptr)
        items.push_back(*list++);
    return items;
}

TEST(CreateInstance, AnItemWithoutBonesGivesTheInitialRecord) {
    fake::Host host;
    const int lonely = host.addItem("Lonely");
    // A marker text: if a successful creation wrote to the error pointer, the comparison after it
    // would fail.
    HostError error = "untouched";
    InstancePtr instance(static_cast<qm::SolverInstance*>(qm::createInstance(nullptr, item(lonely), &error)));
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(error, "untouched");
    EXPECT_EQ(instance->rootItem, item(lonely));
    EXPECT_EQ(instance->upHint.x, 0.0);
    EXPECT_EQ(instance->upHint.y, 1.0);
    EXPECT_EQ(instance->upHint.z, 0.0);
    EXPECT_EQ(instance->maxStretch, 0.4);
    EXPECT_EQ(instance->autoStretch, 0.001);
    EXPECT_EQ(instance->controllerItem, nullptr);
    EXPECT_EQ(instance->endItem, nullptr);
    // The names are optionals, so this asks whether one is set at all; a name set to an empty text
    // would fail here too.
    EXPECT_FALSE(instance->pendingControllerName || instance->pendingEndName);
    EXPECT_TRUE(instance->boneLengths.empty() && instance->angleEnvelopes.empty() && instance->offsetEnvelopes.empty());
    EXPECT_EQ(instance->blendEnvelope, nullptr);
    EXPECT_EQ(instance->ctrlRotEnvelope, nullptr);
    EXPECT_EQ(instance->stretchEnvelope, nullptr);
    EXPECT_STREQ(qm::describeInstance(instance.get()), "");
    EXPECT_EQ(qm::motionFlags(instance.get()), 0u);
}

TEST(CreateInstance, BindsTheRigOfAFreshlyAppliedHandler) {
    fake::Host host;
    const fake::Arm arm = host.addArm(3.0, 2.0);
    InstancePtr instance = create(item(arm.root));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->endItem, item(arm.end));
    EXPECT_EQ(instance->controllerItem, item(arm.controller));
    // The lengths are kept from the root towards the end item, in the order addArm was given them.
    // Two bones go with three angle envelopes.
    EXPECT_EQ(instance->boneLengths, (std::vector<double>{3.0, 2.0}));
    EXPECT_EQ(instance->angleEnvelopes.size(), 3u);
}

// Destroying releases what the instance owns and nothing of the scene: the host is not called,
// for a bound instance or for none, and the solver's envelopes stay.
TEST(DestroyInstance, LeavesTheSceneAloneAndAcceptsNone) {
    fake::Host host;
    InstancePtr instance = create(item(host.addArm(3.0, 2.0).root));
    ASSERT_EQ(instance->angleEnvelopes.size(), 3u);
    // Counted after creation, because binding may add envelopes of its own; only a change made by
    // the destruction can then show.
    const std::size_t envelopes = host.envelopes.size();
    // Drops the calls made while creating, so that the list holds just what destroyInstance
    // causes.
    host.calls.clear();
    // release() gives up ownership first; with get() the deleter would destroy the same record a
    // second time at the end of the test.
    qm::destroyInstance(instance.release());
    qm::destroyInstance(nullptr);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.envelopes.size(), envelopes);
}

TEST(UseItems, ListsTheControllerAndThenTheEndItem) {
    qm::SolverInstance instance;
    instance.rootItem = item(1);
    // The root item is set but is not reported as used.
    EXPECT_TRUE(listUntilNone(qm::useItems(&instance)).empty());
    instance.endItem = item(3);
    EXPECT_TRUE(listUntilNone(qm::useItems(&instance)).empty());  // no controller: empty
    instance.controllerItem = item(2);
    const HostItem* list = qm::useItems(&instance);
    EXPECT_EQ(listUntilNone(list), (std::vector<HostItem>{item(2), item(3)}));
    // The result points into the record, so it lives no longer than the instance, and a later call
    // may rewrite it. The array has three places: two items and the ending null.
    EXPECT_EQ(list, instance.usedItems.data());  // lives in the instance
    instance.endItem = nullptr;
    // With the end item gone the list closes up behind the controller: {2, 3, none} becomes {2,
    // none}.
    EXPECT_EQ(listUntilNone(qm::useItems(&instance)), (std::vector<HostItem>{item(2)}));
    // Even without an instance the result is a list that can be walked, not a null pointer.
    EXPECT_TRUE(listUntilNone(qm::useItems(nullptr)).empty());
}

// One list of id pairs and the ids expected afterwards. Each case starts from root 1, controller 2
// and end 3.
struct RemapCase {
    const char* what;
    std::vector<int> pairs;  // old, new, ..., then the ending 0
    int root, controller, end;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// the raw bytes of the struct.
void PrintTo(const RemapCase& c, std::ostream* out) { *out << c.what; }

class ChangeItemIds : public testing::TestWithParam<RemapCase> {};

TEST_P(ChangeItemIds, EachFieldFollowsTheFirstPairThatNamesIt) {
    qm::SolverInstance instance;
    instance.rootItem = item(1);
    instance.controllerItem = item(2);
    instance.endItem = item(3);
    // A stored name is no id; it has to come through every remapping unchanged.
    instance.pendingEndName = "Hand";
    std::vector<HostItem> pairs;
    for (int id : GetParam().pairs)
        pairs.push_back(item(id));
    qm::changeItemIds(&instance, pairs.data());
    EXPECT_EQ(instance.rootItem, item(GetParam().root));
    EXPECT_EQ(instance.controllerItem, item(GetParam().controller));
    EXPECT_EQ(instance.endItem, item(GetParam().end));
    EXPECT_EQ(instance.pendingEndName, "Hand");
}

// Each field is looked up once, by its old id. With {2, 4, 4, 5, 0} the controller goes from 2 to
// 4 and stops, although 4 to 5 follows; this is also what lets two fields swap. A 0 ends the list
// only in an old-id place: in {3, 0, 0} the first 0 is the new value for the end item and the
// second is the end.
INSTANTIATE_TEST_SUITE_P(Pairs, ChangeItemIds,
                         testing::Values(RemapCase{"chained pairs move a field once", {2, 4, 4, 5, 0}, 1, 4, 3},
                                         RemapCase{"a pair to none clears", {3, 0, 0}, 1, 2, 0},
                                         RemapCase{"unrelated pairs change nothing", {7, 8, 9, 10, 0}, 1, 2, 3},
                                         RemapCase{"the first of two pairs wins", {1, 6, 1, 7, 0}, 6, 2, 3},
                                         RemapCase{"fields swap", {2, 3, 3, 2, 0}, 1, 3, 2},
                                         RemapCase{"pairs after the end are not read", {0, 9, 1, 9, 0}, 1, 2, 3},
                                         RemapCase{"every field", {1, 11, 2, 12, 3, 13, 0}, 11, 12, 13}));

TEST(ChangeItemIds, LeavesFieldsThatAreNoneAndAcceptsNoPairs) {
    qm::SolverInstance instance;
    // The first old id is already the ending null, so the pair to 5 must not fill the controller,
    // which is none as well.
    const std::vector<HostItem> pairs = {nullptr, item(5), nullptr};
    qm::changeItemIds(&instance, pairs.data());
    EXPECT_EQ(instance.controllerItem, nullptr);
    qm::changeItemIds(&instance, nullptr);
    qm::changeItemIds(nullptr, pairs.data());
}

TEST(CopyInstance, ClearsTheDestinationsItemsAndNamesAndKeepsTheRest) {
    // The source's values all differ from the destination's, so anything taken over from it would
    // show in the checks.
    qm::SolverInstance source;
    source.rootItem = item(10);
    source.controllerItem = item(11);
    source.maxStretch = 0.9;
    source.pendingEndName = "Source";

    qm::SolverInstance destination;
    destination.rootItem = item(1);
    destination.controllerItem = item(2);
    destination.endItem = item(3);
    destination.pendingControllerName = "Ctrl";
    destination.pendingEndName = "Hand";
    destination.upHint = {0.5, 0.5, 0.0};
    destination.maxStretch = 0.2;
    destination.autoStretch = 0.3;
    destination.boneLengths = {1.0, 2.0};
    // The null entries stand for channels that were not found; a copy has to keep them in place so
    // that the positions still match.
    destination.angleEnvelopes = {fake::envelope(1), fake::envelope(2), nullptr};
    destination.offsetEnvelopes = {nullptr, fake::envelope(3), fake::envelope(4)};
    destination.blendEnvelope = fake::envelope(5);
    destination.ctrlRotEnvelope = fake::envelope(6);
    destination.stretchEnvelope = fake::envelope(7);
    // Fills usedItems with items 2 and 3, so that the check for an empty array after the copy
    // proves that it was cleared.
    qm::useItems(&destination);

    // A null result means that there is no error text.
    EXPECT_EQ(qm::copyInstance(&destination, &source), nullptr);
    EXPECT_EQ(destination.rootItem, item(1));
    EXPECT_EQ(destination.controllerItem, nullptr);
    EXPECT_EQ(destination.endItem, nullptr);
    EXPECT_FALSE(destination.pendingControllerName || destination.pendingEndName);
    EXPECT_EQ(destination.usedItems, (std::array<HostItem, 3>{}));
    EXPECT_EQ(destination.upHint.x, 0.5);
    // Still the destination's own 0.2, not the source's 0.9.
    EXPECT_EQ(destination.maxStretch, 0.2);
    EXPECT_EQ(destination.autoStretch, 0.3);
    EXPECT_EQ(destination.boneLengths, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(destination.angleEnvelopes, (std::vector<HostEnvelope>{fake::envelope(1), fake::envelope(2), nullptr}));
    EXPECT_EQ(destination.offsetEnvelopes, (std::vector<HostEnvelope>{nullptr, fake::envelope(3), fake::envelope(4)}));
    EXPECT_EQ(destination.blendEnvelope, fake::envelope(5));
    EXPECT_EQ(destination.stretchEnvelope, fake::envelope(7));
    EXPECT_EQ(qm::copyInstance(nullptr, &source), nullptr);
}

}  // namespace
