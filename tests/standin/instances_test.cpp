// Handler instances: applying, copying, removal of items, saving and loading, interfaces.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_handler.h"
#include "host/motion_handler.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace {

using standin::InstanceId;
using standin::ItemKind;

// Counts whole entries, so "create" alone would not match "create Root".
long count(const std::string& call) { return std::count(fake::calls.begin(), fake::calls.end(), call); }

class StandinInstancesTest : public testing::Test {
protected:
    void SetUp() override {
        // The log is global and still holds the "destroy" lines of the previous test's host, which
        // goes after that test's body has ended.
        fake::calls.clear();
        // Held by pointer so that a test can destroy the host early and look at the log
        // afterwards.
        host = std::make_unique<standin::Host>();
        host->registerServer(HOST_MOTION_HANDLER_CLASS, "Fake", fake::activateHandler);
        // Registered under the same name as the handler but in another class; interfaceFor fails
        // on a host that lacks it.
        host->registerServer(HOST_MOTION_INTERFACE_CLASS, "Fake", fake::activateInterface);
        root = host->scene().createItem(ItemKind::Object, "Root");
        other = host->scene().createItem(ItemKind::Object, "Other");
    }

    InstanceId apply(standin::ItemId item, bool select = true) {
        std::string error;
        const InstanceId id = host->applyHandler(item, "Fake", error, select);
        EXPECT_NE(id, 0u) << error;
        return id;
    }

    // The reference points into the host's live instance, so it must not be used after that
    // instance, its item or the host is gone.
    fake::Instance& record(InstanceId id) {
        standin::InstanceInfo info;
        EXPECT_TRUE(host->instanceInfo(id, info));
        return *static_cast<fake::Instance*>(info.instance);
    }

    std::unique_ptr<standin::Host> host;
    standin::ItemId root = standin::kNone, other = standin::kNone;
};

TEST_F(StandinInstancesTest, ApplyingSelectsActivatesOnceAndCreates) {
    // Selecting the other item first makes the change to Root visible.
    host->scene().setSelection({other});
    const InstanceId a = apply(root);
    EXPECT_EQ(host->scene().selection(), (std::vector<standin::ItemId>{root}));
    const InstanceId b = apply(other, false);
    // Applied without selecting, so Root stays selected although the handler went onto the other
    // item.
    EXPECT_EQ(host->scene().selection(), (std::vector<standin::ItemId>{root}));
    EXPECT_EQ(count("activate handler"), 1);
    // Two instances share one activation, and creation follows it.
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"activate handler", "create Root", "create Other"}));
    EXPECT_EQ(record(a).item, standin::toHostItem(root));
    EXPECT_EQ(host->instancesOn(other), (std::vector<InstanceId>{b}));
    EXPECT_EQ(host->describe(a), "fake handler");
    std::string error;
    EXPECT_EQ(host->applyHandler(root, "Missing", error), 0u);
    EXPECT_NE(error.find("Missing"), std::string::npos);
    // A missing item is refused with 0, just like an unknown server.
    EXPECT_EQ(host->applyHandler(standin::kNone, "Fake", error), 0u);
}

TEST_F(StandinInstancesTest, RemovingAnItemDestroysItsInstancesAndRemapsTheOthers) {
    const InstanceId onRoot = apply(root);
    apply(other);
    record(onRoot).watched = standin::toHostItem(other);
    EXPECT_EQ(host->usedItems(onRoot), (std::vector<standin::ItemId>{other}));
    fake::calls.clear();
    host->scene().removeItem(other);
    // The instance on the removed item is destroyed first and gets no changeID; only the one left
    // is told.
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"destroy", "changeID"}));
    // The removed item was paired with null, which changeID stored as the new watched item.
    EXPECT_EQ(record(onRoot).watched, nullptr);
    EXPECT_EQ(host->instances(), (std::vector<InstanceId>{onRoot}));
}

TEST_F(StandinInstancesTest, DestroyingTheHostDestroysEveryInstance) {
    apply(root);
    apply(root);
    apply(other);
    // Drops the activate and create lines, leaving only what the host's destruction logs.
    fake::calls.clear();
    host.reset();
    EXPECT_EQ(count("destroy"), 3);
}

TEST_F(StandinInstancesTest, CopyCreatesThenCopies) {
    const InstanceId source = apply(root);
    record(source).heading = 1.25;
    std::string error;
    const InstanceId copy = host->copyInstance(source, other, error);
    ASSERT_NE(copy, 0u) << error;
    EXPECT_EQ(fake::calls.back(), "copy");
    // A new instance starts at 0.5, so 1.25 can only have come through the copy entry.
    EXPECT_EQ(record(copy).heading, 1.25);
    // Only the heading is copied; the item is the one create was given.
    EXPECT_EQ(record(copy).item, standin::toHostItem(other));
    EXPECT_TRUE(host->removeInstance(copy));
    // The id is unknown after the first removal, so the second changes nothing and returns false.
    EXPECT_FALSE(host->removeInstance(copy));
}

TEST_F(StandinInstancesTest, SceneFilesCarryTheInstanceData) {
    const InstanceId id = apply(root);
    // Exact as a float, which allows the plain equality check after the round trip.
    record(id).heading = 0.75;
    const std::string text = host->saveSceneText();
    EXPECT_EQ(fake::calls.back(), "save");
    fake::calls.clear();
    standin::Host second;
    second.registerServer(HOST_MOTION_HANDLER_CLASS, "Fake", fake::activateHandler);
    std::string error;
    ASSERT_TRUE(second.loadSceneText(text, error)) << error;
    // The second host activates the handler for itself, creates the instance and only then loads
    // it; "load 1" means one float was read.
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"activate handler", "create Root", "load 1"}));
    const auto loaded = second.instances();
    ASSERT_EQ(loaded.size(), 1u);
    standin::InstanceInfo info;
    second.instanceInfo(loaded[0], info);
    EXPECT_TRUE(info.live);
    EXPECT_EQ(static_cast<fake::Instance*>(info.instance)->heading, 0.75);
    // Saving what was loaded gives the same text, so the round trip loses nothing.
    EXPECT_EQ(second.saveSceneText(), text);
    // Loading another scene destroys the instances of the one before.
    fake::calls.clear();
    ASSERT_TRUE(second.loadSceneText(R"({"format": "quellomark-scene", "version": 1})", error)) << error;
    // No changeID comes along, since the instance goes with its scene and none is left to tell.
    EXPECT_EQ(fake::calls, (std::vector<std::string>{"destroy"}));
}

TEST_F(StandinInstancesTest, InstanceDataThroughTheEntries) {
    const InstanceId id = apply(root);
    standin::DataStream data;
    std::string error;
    ASSERT_TRUE(host->saveInstanceData(id, data, error)) << error;
    ASSERT_EQ(data.size(), 1u);
    // Changed between save and load, so the heading checked below must have come from the stream
    // and not from the instance itself.
    data[0].number = 2.5f;
    ASSERT_TRUE(host->loadInstanceData(id, data, error)) << error;
    EXPECT_EQ(record(id).heading, 2.5);
    // No instance has this id, so the call fails.
    EXPECT_FALSE(host->saveInstanceData(999, data, error));
}

TEST_F(StandinInstancesTest, InterfaceRecordsPointAtTheirInstance) {
    const InstanceId id = apply(root);
    std::string error;
    HostInterface* ui = host->interfaceFor(id, error);
    ASSERT_NE(ui, nullptr) << error;
    // The item was set by create, so this compares the record's instance with the handler's own
    // one.
    EXPECT_EQ(ui->inst, record(id).item ? static_cast<HostInstance>(&record(id)) : nullptr);
    EXPECT_EQ(ui->options(ui->inst), nullptr);
    EXPECT_EQ(fake::calls.back(), "options");
    EXPECT_STREQ(ui->command(ui->inst, "anything"), "Unknown Command");
    EXPECT_EQ(host->interfaceFor(id, error), ui);  // activated once
    EXPECT_EQ(count("activate interface"), 1);
    EXPECT_EQ(host->interfaceFor(12345, error), nullptr);
    // A host with the handler but no interface server: the instance is made, yet asking for its
    // interface gives null and an error naming the missing class.
    standin::Host bare;
    bare.registerServer(HOST_MOTION_HANDLER_CLASS, "Fake", fake::activateHandler);
    const standin::ItemId item = bare.scene().createItem(ItemKind::Object, "X");
    const InstanceId lone = bare.applyHandler(item, "Fake", error);
    EXPECT_EQ(bare.interfaceFor(lone, error), nullptr);
    EXPECT_NE(error.find(HOST_MOTION_INTERFACE_CLASS), std::string::npos);
}

}  // namespace
