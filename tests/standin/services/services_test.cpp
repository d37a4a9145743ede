// The scene service tables: answers for none and unknown handles, the lookup, the call counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"
#include "standin/data_states.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace {

using standin::toHostItem;

// Checks how the host's service tables answer for none, stale and mistyped handles, and how their
// lookup and call counter behave. The fixture builds a host with a small scene and fetches one
// pointer per table by name; the tests then call through those pointers and compare the answers
// with handles made from the scene's ids. The tables keep no scene of their own but answer for
// whichever host is current, so a live host must exist before any lookup. The last test does
// without the fixture because it needs a state with no host.
class StandinServicesTest : public testing::Test {
protected:
    template <typename T>
    const T* table(const char* name) {
        // The lookup returns an untyped pointer and nothing checks the cast, so T must be the
        // struct that belongs to the name. The second argument has to be 0: the lookup test shows
        // that 1 yields null.
        return static_cast<const T*>(standin::Host::lookupFunction()(name, 0));
    }

    // Members initialise in declaration order, and everything below depends on this one: the scene
    // reference points into the host, the items need the scene, and the lookups return null
    // without a current host.
    standin::Host host;
    standin::Scene& scene = host.scene();
    standin::ItemId root = scene.createItem(standin::ItemKind::Object, "Root");
    // With no parent given, the bone hangs under its owner rather than at the top level, which is
    // why the top-level walk goes from the root straight to the lamp. The 2.5 is the rest length
    // read back through the bone table.
    standin::ItemId bone = scene.createBone(root, "Bone", standin::kNone, 2.5);
    standin::ItemId lamp = scene.createItem(standin::ItemKind::Light, "Lamp");
    // Creating and at once removing an item leaves an id that was once valid, the stale case for
    // the unknown handles.
    standin::ItemId gone = [this] {
        const standin::ItemId id = scene.createItem(standin::ItemKind::Object, "Gone");
        scene.removeItem(id);
        return id;
    }();
    // Each table pointer is fetched once here and kept, so withdrawing a service later affects new
    // lookups but not these members.
    const HostItemInfo* items = table<HostItemInfo>(HOST_ITEM_INFO_NAME);
    const HostBoneInfo* bones = table<HostBoneInfo>(HOST_BONE_INFO_NAME);
    const HostChannelInfo* channels = table<HostChannelInfo>(HOST_CHANNEL_INFO_NAME);
    const HostEnvelopeFuncs* envelopes = table<HostEnvelopeFuncs>(HOST_ENVELOPE_SERVICE_NAME);
    const HostInterfaceInfo* interface = table<HostInterfaceInfo>(HOST_INTERFACE_INFO_NAME);

    // Handles the host does not know: stale, of another kind, out of range, a real pointer.
    std::vector<HostItem> unknownItems() {
        // Static, so that the address put in the list still belongs to a live object after the
        // function returns.
        static int somewhere = 0;
        // Each entry fails in its own way: a removed item, a group's handle cast to an item, an id
        // no item was given, and raw values that do not carry an item tag with a usable id.
        std::vector<HostItem> bad = {
            toHostItem(gone), reinterpret_cast<HostItem>(standin::toHostGroup(scene.itemGroup(root))),
            toHostItem(0x0FFFFFF0), reinterpret_cast<HostItem>(&somewhere),
            reinterpret_cast<HostItem>(std::uintptr_t{0x7}),
            // The item tag with id 0, which is none's id, and the first value past the item tag.
            reinterpret_cast<HostItem>(std::uintptr_t{1} << standin::kHandleIdBits),
            reinterpret_cast<HostItem>(std::uintptr_t{2} << standin::kHandleIdBits)};
        // A root's handle with bits above the low 32 set.
        if constexpr (sizeof(std::uintptr_t) > 4) {
            // Shifting by 16 twice instead of by 32 keeps the expression valid where the type has
            // 32 bits: outside a template, the discarded branch is still compiled. The low half
            // equals the root's handle, so code that cut the value to 32 bits would wrongly accept
            // it as the root.
            bad.push_back(reinterpret_cast<HostItem>((std::uintptr_t{1} << 16 << 16) |
                                                     reinterpret_cast<std::uintptr_t>(toHostItem(root))));
        }
        return bad;
    }
};

TEST_F(StandinServicesTest, LookupAnswersTheFiveScenesServicesByName) {
    const HostGlobalFunc lookup = standin::Host::lookupFunction();
    for (const char* name : {HOST_ITEM_INFO_NAME, HOST_BONE_INFO_NAME, HOST_CHANNEL_INFO_NAME,
                             HOST_ENVELOPE_SERVICE_NAME, HOST_INTERFACE_INFO_NAME}) {
        EXPECT_NE(lookup(name, 0), nullptr) << name;
        EXPECT_EQ(lookup(name, 1), nullptr) << name;
    }
    // Names must match exactly: neither another trailing number nor other letter case finds a
    // table.
    EXPECT_EQ(lookup("LW Item Info 2", 0), nullptr);
    EXPECT_EQ(lookup("lw item info 3", 0), nullptr);
    EXPECT_EQ(lookup(nullptr, 0), nullptr);
    host.withdrawService(HOST_BONE_INFO_NAME);
    EXPECT_EQ(lookup(HOST_BONE_INFO_NAME, 0), nullptr);
    static const int panelTable = 0;
    // An offered table comes back as the very address handed in, so a plain int is enough to stand
    // for one.
    host.offerService("LWPanelServices", &panelTable);
    EXPECT_EQ(lookup("LWPanelServices", 0), &panelTable);
    host.withdrawService("LWPanelServices");
    EXPECT_EQ(lookup("LWPanelServices", 0), nullptr);
}

TEST_F(StandinServicesTest, ItemInfoForNoneAndUnknownHandles) {
    // Bones are listed per object. Without an owner the answer is none, although the scene does
    // hold a bone.
    EXPECT_EQ(items->first(HOST_ITEM_BONE, nullptr), nullptr);
    EXPECT_EQ(items->first(HOST_ITEM_BONE, toHostItem(root)), toHostItem(bone));
    EXPECT_EQ(items->first(HOST_ITEM_BONE, toHostItem(lamp)), nullptr);
    EXPECT_EQ(items->first(HOST_ITEM_OBJECT, nullptr), toHostItem(root));
    // For kinds other than bones the second argument must be null; an object given there ends the
    // search.
    EXPECT_EQ(items->first(HOST_ITEM_OBJECT, toHostItem(root)), nullptr);
    EXPECT_EQ(items->first(HOST_ITEM_LIGHT, nullptr), toHostItem(lamp));
    EXPECT_EQ(items->first(HOST_ITEM_CAMERA, nullptr), nullptr);
    EXPECT_EQ(items->first(9, nullptr), nullptr);
    EXPECT_EQ(items->first(-1, nullptr), nullptr);
    EXPECT_EQ(items->firstChild(nullptr), toHostItem(root));
    EXPECT_EQ(items->nextChild(nullptr, toHostItem(root)), toHostItem(lamp));
    EXPECT_EQ(items->nextChild(nullptr, toHostItem(lamp)), nullptr);
    // A null previous item starts the list again, so a walk must stop at the first null instead of
    // passing it back in.
    EXPECT_EQ(items->nextChild(nullptr, nullptr), toHostItem(root));
    EXPECT_EQ(items->nextChild(toHostItem(root), toHostItem(lamp)), nullptr);
    EXPECT_EQ(items->parent(nullptr), nullptr);
    EXPECT_EQ(items->type(nullptr), -1);
    EXPECT_EQ(items->name(nullptr), nullptr);
    EXPECT_EQ(items->chanGroup(nullptr), nullptr);
    EXPECT_EQ(bones->restLength(nullptr), 0.0);
    EXPECT_EQ(bones->restLength(toHostItem(bone)), 2.5);
    // An item that is not a bone gets 0.0, the same answer as an unknown handle.
    EXPECT_EQ(bones->restLength(toHostItem(root)), 0.0);
    for (const HostItem bad : unknownItems()) {
        EXPECT_EQ(items->first(HOST_ITEM_BONE, bad), nullptr);
        EXPECT_EQ(items->next(bad), nullptr);
        EXPECT_EQ(items->firstChild(bad), nullptr);
        EXPECT_EQ(items->nextChild(bad, nullptr), nullptr);
        EXPECT_EQ(items->nextChild(nullptr, bad), nullptr);
        // An unknown parent is not the top level, whose list the root is in.
        EXPECT_EQ(items->nextChild(bad, toHostItem(root)), nullptr);
        EXPECT_EQ(items->nextChild(toHostItem(root), bad), nullptr);
        EXPECT_EQ(items->parent(bad), nullptr);
        EXPECT_EQ(items->type(bad), -1);
        EXPECT_EQ(items->name(bad), nullptr);
        EXPECT_EQ(items->chanGroup(bad), nullptr);
        EXPECT_EQ(bones->restLength(bad), 0.0);
        // The sevens show whether the call wrote anything: for a rejected handle or parameter code
        // the buffer must stay as it was.
        double out[3] = {7, 7, 7};
        items->param(bad, HOST_PARAM_POSITION, 0.0, out);
        EXPECT_EQ(out[0], 7.0);
    }
    double out[3] = {7, 7, 7};
    items->param(toHostItem(root), 2, 0.0, out);  // no such parameter code
    EXPECT_EQ(out[1], 7.0);
    // A null output must be tolerated. There is nothing to compare; the check is that the test
    // goes on to the next call.
    items->param(toHostItem(root), HOST_PARAM_SCALING, 0.0, nullptr);
    items->param(toHostItem(root), HOST_PARAM_SCALING, 0.0, out);
    EXPECT_EQ(out[2], 1.0);
    EXPECT_EQ(items->type(toHostItem(bone)), HOST_ITEM_BONE);
    EXPECT_STREQ(items->name(toHostItem(bone)), "Bone");
}

TEST_F(StandinServicesTest, ChannelInfoForNoneAndUnknownHandles) {
    const HostChanGroup rootGroup = items->chanGroup(toHostItem(root));
    // An item's handle cast to a group has the wrong kind, while the stale one has the right kind
    // but an id no group has. Both must end a walk, not be taken for the top level.
    const auto unknownGroup = reinterpret_cast<HostChanGroup>(toHostItem(root));
    const auto staleGroup = standin::toHostGroup(0x0FFFFFF0);
    EXPECT_EQ(channels->nextGroup(nullptr, nullptr), rootGroup);
    for (const HostChanGroup bad : {unknownGroup, staleGroup}) {
        EXPECT_EQ(channels->nextGroup(bad, nullptr), nullptr);
        EXPECT_EQ(channels->nextGroup(nullptr, bad), nullptr);
        EXPECT_EQ(channels->nextChannel(bad, nullptr), nullptr);
        EXPECT_EQ(channels->groupName(bad), nullptr);
    }
    EXPECT_EQ(channels->groupName(nullptr), nullptr);
    EXPECT_EQ(channels->nextChannel(nullptr, nullptr), nullptr);
    const HostChannel first = channels->nextChannel(rootGroup, nullptr);
    EXPECT_STREQ(channels->channelName(first), "Position.X");
    // The shifted id is not a channel of the root's group, so the walk ends instead of starting
    // over.
    EXPECT_EQ(channels->nextChannel(rootGroup, standin::toHostChannel(standin::fromHostChannel(first) + 0x10000)),
              nullptr);
    // This is the envelope handle of a channel that does exist, so only the kind of the handle can
    // make it fail.
    const auto wrongKind = reinterpret_cast<HostChannel>(channels->channelEnvelope(first));
    for (const HostChannel bad : {static_cast<HostChannel>(nullptr), wrongKind, standin::toHostChannel(999999)}) {
        EXPECT_EQ(channels->channelName(bad), nullptr);
        EXPECT_EQ(channels->channelEnvelope(bad), nullptr);
    }
    EXPECT_EQ(channels->envelopeValue(nullptr, 1.0), 0.0);
    EXPECT_EQ(channels->envelopeValue(reinterpret_cast<HostEnvelope>(first), 1.0), 0.0);
}

TEST_F(StandinServicesTest, EnvelopeServiceForNoneAndUnknownHandles) {
    const HostChanGroup rootGroup = items->chanGroup(toHostItem(root));
    const auto badGroup = standin::toHostGroup(0x0FFFFFF0);
    const auto badEnvelope = standin::toHostEnvelope(0x0FFFFFF0);
    // Creating an envelope needs a group, whereas createGroup below takes null to mean the top
    // level. An unknown parent group is refused, not treated as null.
    EXPECT_EQ(envelopes->create(nullptr, "E", HOST_ENVELOPE_TYPE_NUMBER), nullptr);
    EXPECT_EQ(envelopes->create(badGroup, "E", HOST_ENVELOPE_TYPE_NUMBER), nullptr);
    EXPECT_EQ(envelopes->create(rootGroup, nullptr, HOST_ENVELOPE_TYPE_NUMBER), nullptr);
    EXPECT_EQ(envelopes->createGroup(badGroup, "G"), nullptr);
    EXPECT_EQ(envelopes->createGroup(rootGroup, nullptr), nullptr);
    const HostChanGroup top = envelopes->createGroup(nullptr, "Top");
    ASSERT_NE(top, nullptr);
    // These calls return nothing, so the checks after them must show that the root's group and
    // channels are still there.
    envelopes->destroy(nullptr);
    envelopes->destroy(badEnvelope);
    envelopes->destroyGroup(nullptr);
    envelopes->destroyGroup(badGroup);
    // An item's own group and parameter envelopes stay with the item.
    envelopes->destroyGroup(rootGroup);
    envelopes->destroy(channels->channelEnvelope(channels->nextChannel(rootGroup, nullptr)));
    EXPECT_STREQ(channels->groupName(rootGroup), "Root");
    EXPECT_NE(channels->nextChannel(rootGroup, nullptr), nullptr);
    EXPECT_EQ(envelopes->findKey(nullptr, 0.0), nullptr);
    EXPECT_EQ(envelopes->findKey(badEnvelope, 0.0), nullptr);
    EXPECT_EQ(envelopes->nextKey(nullptr, nullptr), nullptr);
    EXPECT_EQ(envelopes->createKey(nullptr, 0.0, 1.0), nullptr);
    EXPECT_EQ(envelopes->createKey(badEnvelope, 0.0, 1.0), nullptr);
    envelopes->destroyKey(nullptr, nullptr);
    double value = 3.0;
    EXPECT_EQ(envelopes->keySet(nullptr, nullptr, HOST_KEY_VALUE, &value), 0);
    EXPECT_EQ(envelopes->keyGet(badEnvelope, standin::toHostKey(1), HOST_KEY_VALUE, &value), 0);

    const HostEnvelope env = envelopes->create(top, "E", HOST_ENVELOPE_TYPE_NUMBER);
    const HostKey key = envelopes->createKey(env, 1.0, 4.0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(envelopes->findKey(env, 1.0), key);
    EXPECT_EQ(envelopes->keySet(env, key, HOST_KEY_VALUE, nullptr), 0);
    EXPECT_EQ(envelopes->keySet(env, key, 77, &value), 0);
    // keySet and keyGet return 1 on success and 0 on failure. This replaces the key's value 4.0
    // with 3.0 and leaves its time at 1.0, as the two reads confirm.
    EXPECT_EQ(envelopes->keySet(env, key, HOST_KEY_VALUE, &value), 1);
    double read = 0.0;
    EXPECT_EQ(envelopes->keyGet(env, key, HOST_KEY_VALUE, &read), 1);
    EXPECT_EQ(read, 3.0);
    EXPECT_EQ(envelopes->keyGet(env, key, HOST_KEY_TIME, &read), 1);
    EXPECT_EQ(read, 1.0);
    EXPECT_EQ(envelopes->keyGet(env, key, HOST_KEY_VALUE, nullptr), 0);
    EXPECT_EQ(envelopes->nextKey(env, reinterpret_cast<HostKey>(env)), nullptr);
    // A key handed with another envelope is unknown there.
    const HostEnvelope other = envelopes->create(top, "F", HOST_ENVELOPE_TYPE_NUMBER);
    EXPECT_EQ(envelopes->keySet(other, key, HOST_KEY_VALUE, &value), 0);
    // Destroying through the wrong envelope must do nothing; the key is still found at time 1.0 in
    // its own envelope.
    envelopes->destroyKey(other, key);
    EXPECT_EQ(envelopes->findKey(env, 1.0), key);
    envelopes->destroyKey(env, key);
    EXPECT_EQ(envelopes->findKey(env, 1.0), nullptr);
    EXPECT_EQ(envelopes->keyGet(env, key, HOST_KEY_VALUE, &read), 0);
    // Destroying a group takes its envelopes with it, so the handle of the envelope made in it no
    // longer accepts keys.
    envelopes->destroyGroup(top);
    EXPECT_EQ(channels->groupName(top), nullptr);
    EXPECT_EQ(envelopes->createKey(env, 0.0, 1.0), nullptr);
}

TEST_F(StandinServicesTest, SelectionListEndsWithNone) {
    const HostItem* list = interface->selectedItems();
    // An empty selection is a list holding just the terminator, not a null pointer.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    scene.setSelection({lamp, root});
    // The list is fetched again after the change. It keeps the order given to setSelection, lamp
    // before root, not the order of creation.
    list = interface->selectedItems();
    EXPECT_EQ(list[0], toHostItem(lamp));
    EXPECT_EQ(list[1], toHostItem(root));
    EXPECT_EQ(list[2], nullptr);
}

TEST_F(StandinServicesTest, CountsEveryCallPerService) {
    // Needed because the fixture has already made five lookups of its own.
    host.resetCallCounts();
    items->name(toHostItem(root));
    items->parent(nullptr);
    bones->restLength(toHostItem(bone));
    channels->nextGroup(nullptr, nullptr);
    envelopes->findKey(nullptr, 0.0);
    interface->selectedItems();
    standin::Host::lookupFunction()(HOST_ITEM_INFO_NAME, 0);
    const standin::ServiceCallCounts c = host.callCounts();
    // Calls count even when their handle is null. The total is 2 + 1 + 1 + 1 + 1 = 6; the single
    // lookup has its own counter and is not part of it.
    EXPECT_EQ(c.total, 6u);
    EXPECT_EQ(c.itemInfo, 2u);
    EXPECT_EQ(c.boneInfo, 1u);
    EXPECT_EQ(c.channelInfo, 1u);
    EXPECT_EQ(c.envelopes, 1u);
    EXPECT_EQ(c.interfaceInfo, 1u);
    EXPECT_EQ(c.lookups, 1u);
    host.resetCallCounts();
    EXPECT_EQ(host.callCounts().total, 0u);
}

TEST_F(StandinServicesTest, TablesAnswerForTheCurrentHost) {
    standin::Host second;
    second.scene().createItem(standin::ItemKind::Camera, "OtherCam");
    // The second host is current now: its scene answers.
    EXPECT_STREQ(items->name(items->firstChild(nullptr)), "OtherCam");
    // The same table pointer now answers from the first scene again, so callers need not look the
    // tables up anew when the current host changes.
    host.makeCurrent();
    EXPECT_STREQ(items->name(items->firstChild(nullptr)), "Root");
}

TEST(StandinServicesWithoutHost, AnswerNone) {
    // The lookup function itself can be had without a host; it is the answers that need one. Once
    // the only host is destroyed, none is current and the lookup returns null even for a known
    // name.
    const HostGlobalFunc lookup = standin::Host::lookupFunction();
    { standin::Host gone; }
    EXPECT_EQ(standin::Host::current(), nullptr);
    EXPECT_EQ(lookup(HOST_ITEM_INFO_NAME, 0), nullptr);
}

}  // namespace
