// The module descriptor and the activation of both servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fake_host.h"
#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "instance/instance_lifecycle.h"
#include "instance/item_references.h"
#include "instance/scene_persistence.h"
#include "module/kept_services.h"
#include "module/module_descriptor.h"
#include "module/module_entries.h"
#include "module/service_entries.h"
#include "solver/evaluate_motion.h"
#include "ui/interface_panel.h"
#include "ui/options_panel.h"

namespace {

// The table is read the way a host would walk it: two server records, then one of nulls that ends
// the list.
TEST(ModuleDescriptor, NamesTheModuleAndItsTwoServersSharingOneTagList) {
    EXPECT_EQ(_mod_descrip.sysSync, 0x04121994u);
    EXPECT_EQ(_mod_descrip.sysVersion, 3u);
    EXPECT_EQ(_mod_descrip.sysMachine, 0x300u);
    // Only a normal return is asked of the shutdown call below; it has no result to compare.
    EXPECT_EQ(_mod_descrip.startup(), 4);
    _mod_descrip.shutdown();

    const HostServerRecord* servers = _mod_descrip.serverDefs;
    EXPECT_STREQ(servers[0].className, "ItemMotionHandler");
    EXPECT_STREQ(servers[0].name, "Quellomark");
    EXPECT_EQ(servers[0].activate, &qm::activateHandler);
    EXPECT_STREQ(servers[1].className, "ItemMotionInterface");
    EXPECT_STREQ(servers[1].name, "Quellomark");
    EXPECT_EQ(servers[1].activate, &qm::activateInterface);
    // This compares addresses, not contents. With one shared array, the tag checks below, which
    // read it through the first record, hold for the second server too.
    EXPECT_EQ(servers[0].tagInfo, servers[1].tagInfo);
    // Code that walks the table stops at a record without a class name, so this third record must
    // stay last and empty.
    EXPECT_EQ(servers[2].className, nullptr);
    EXPECT_EQ(servers[2].name, nullptr);
    EXPECT_EQ(servers[2].activate, nullptr);
    EXPECT_EQ(servers[2].tagInfo, nullptr);

    const HostTagInfo* tags = servers[0].tagInfo;
    const std::uint32_t words[] = {0x409, 0x411, 0x10000, 0x40000};
    // Entries are compared by position, so changing the order of the tag words fails here even if
    // the set stays the same.
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(tags[i].text, "Quellomark");
        EXPECT_EQ(tags[i].tag, words[i]);
    }
    // The tag list carries no count either; the entry at index 4, with a null text and tag 0,
    // marks its end.
    EXPECT_EQ(tags[4].text, nullptr);
    EXPECT_EQ(tags[4].tag, 0u);
}

// The host's records, each entry set to a marker that activation must replace or keep.
struct HandlerRecords {
    // The empty braces set the entries to null, so a non-null entry after activation was written
    // by it.
    HostInstanceFuncs inst{};
    HostItemFuncs item{};
    // The handler points at the two members above, which must therefore be declared first. A copy
    // of the whole struct would still point into the original, so each test builds its own.
    HostMotionHandler handler{&inst, &item, nullptr, nullptr};
    int hostWord = 0;
    // The address of hostWord stands for the host's private data, which activation has to leave in
    // place.
    HandlerRecords() { inst.priv = &hostWord; }
};

class HandlerActivation : public testing::Test {
protected:
    // The kept services are global and hold pointers into a test's local fake host. Clearing them
    // here keeps the next test from seeing pointers to a destroyed object.
    void TearDown() override { qm::hostServices = {}; }
};

TEST_F(HandlerActivation, AnyOtherVersionIsRefusedWithoutEffect) {
    fake::Host host;
    // The refusal is judged against this snapshot, since the services need not be empty at this
    // point.
    const qm::HostServices before = qm::hostServices;
    // The values lie just below, just above and far from 4, the one version that the tests see
    // accepted.
    for (int version : {3, 5, 0}) {
        HandlerRecords records;
        EXPECT_EQ(qm::activateHandler(version, fake::lookup, &records.handler, nullptr), 1);
        EXPECT_EQ(records.inst.create, nullptr);
        EXPECT_EQ(records.item.useItems, nullptr);
        EXPECT_EQ(records.handler.evaluate, nullptr);
        EXPECT_EQ(records.handler.flags, nullptr);
    }
    EXPECT_EQ(qm::hostServices.items, before.items);
    EXPECT_EQ(qm::hostServices.envelopes, before.envelopes);
    // A refused version returns before the host is asked for anything.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "lookup"), 0);
}

TEST_F(HandlerActivation, FillsEveryEntryAndKeepsTheFourServices) {
    fake::Host host;
    // The services are emptied first, so the pointers checked below can come only from this
    // activation.
    qm::hostServices = {};
    HandlerRecords records;
    EXPECT_EQ(qm::activateHandler(4, fake::lookup, &records.handler, nullptr), 0);
    EXPECT_EQ(records.inst.priv, &records.hostWord);
    EXPECT_EQ(records.inst.create, &qm::createInstance);
    EXPECT_EQ(records.inst.destroy, &qm::destroyInstance);
    EXPECT_EQ(records.inst.copy, &qm::copyInstance);
    EXPECT_EQ(records.inst.load, &qm::loadInstance);
    EXPECT_EQ(records.inst.save, &qm::saveInstance);
    EXPECT_EQ(records.inst.describe, &qm::describeInstance);
    EXPECT_EQ(records.item.useItems, &qm::useItems);
    EXPECT_EQ(records.item.changeID, &qm::changeItemIds);
    EXPECT_EQ(records.handler.evaluate, &qm::evaluateMotion);
    EXPECT_EQ(records.handler.flags, &qm::motionFlags);

    EXPECT_EQ(qm::hostServices.lookup, &fake::lookup);
    EXPECT_EQ(qm::hostServices.items, &host.itemInfo);
    EXPECT_EQ(qm::hostServices.bones, &host.boneInfo);
    EXPECT_EQ(qm::hostServices.channels, &host.channelInfo);
    EXPECT_EQ(qm::hostServices.envelopes, &host.envelopeFuncs);
    // The whole call log is compared: four lookups and nothing else, so activation does not yet
    // use the services it finds.
    EXPECT_EQ(host.calls, (std::vector<std::string>(4, "lookup")));
}

// The lookup is a plain function pointer with no room for a context argument, so the record has to
// live outside the test. It is not reset by itself; a test clears it before use.
std::vector<std::string> askedNames;
void* HOST_CALL recordingLookup(const char* name, std::int32_t useCode) {
    askedNames.push_back(std::string(name) + "/" + std::to_string(useCode));
    return nullptr;
}

TEST_F(HandlerActivation, LooksTheServicesUpInOrderAndALaterActivationReplacesThem) {
    fake::Host host;
    HandlerRecords records;
    // This first activation fills the services with real pointers, which makes the nulls checked
    // at the end proof of a replacement.
    ASSERT_EQ(qm::activateHandler(4, fake::lookup, &records.handler, nullptr), 0);
    askedNames.clear();
    EXPECT_EQ(qm::activateHandler(4, recordingLookup, &records.handler, nullptr), 0);
    // One comparison covers the names, their order, their number and the use code, which is the 0
    // after each slash.
    EXPECT_EQ(askedNames, (std::vector<std::string>{"LW Item Info 3/0", "LW Bone Info 3/0", "Channel Info 2/0",
                                                    "Animation Envelopes/0"}));
    EXPECT_EQ(qm::hostServices.lookup, &recordingLookup);
    // A service the host does not offer is stored as null and does not fail the activation; the
    // pointer from the earlier activation must not survive.
    EXPECT_EQ(qm::hostServices.items, nullptr);
    EXPECT_EQ(qm::hostServices.envelopes, nullptr);
}

TEST_F(HandlerActivation, ToleratesMissingRecordsAndLookup) {
    // Both sub-records are absent, so activation has to skip them and still fill the handler's own
    // entries.
    HostMotionHandler bare{nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(qm::activateHandler(4, nullptr, &bare, nullptr), 0);
    EXPECT_EQ(bare.evaluate, &qm::evaluateMotion);
    EXPECT_EQ(qm::activateHandler(4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(qm::hostServices.items, nullptr);
}

TEST(InterfaceActivation, FillsThePanelOptionsAndCommandEntries) {
    int hostInstance = 0;
    // The panel entry starts as a non-null marker that is never called, so the null found later
    // shows that activation overwrote it.
    HostInterface record{&hostInstance, reinterpret_cast<HostXPanel>(&hostInstance), nullptr, nullptr};
    EXPECT_EQ(qm::activateInterface(4, nullptr, &record, nullptr), 0);
    EXPECT_EQ(record.inst, &hostInstance);
    EXPECT_EQ(record.panel, nullptr);  // no lookup, so no panel service
    EXPECT_EQ(record.options, &qm::openOptions);
    EXPECT_EQ(record.command, &qm::interfaceCommand);
}

TEST(InterfaceActivation, AnyOtherVersionIsRefusedWithoutEffectAndServicesStay) {
    fake::Host host;
    HostInterface record{nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(qm::activateInterface(3, fake::lookup, &record, nullptr), 1);
    EXPECT_EQ(record.options, nullptr);
    // Activating the interface leaves the kept services alone. If it stored the results of its
    // null lookup as the handler's activation does, the items pointer below would be null.
    EXPECT_EQ(qm::activateInterface(4, nullptr, &record, nullptr), 0);
    EXPECT_EQ(qm::hostServices.items, &host.itemInfo);
}

}  // namespace
