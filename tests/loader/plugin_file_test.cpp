// Loading the built plug-in file and a sound test module, as the host does.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/interface_record.h"
#include "host/module_descriptor.h"
#include "host/motion_handler.h"
#include "standin/plugin_loader.h"

namespace {

using Tags = std::vector<std::pair<std::string, std::uint32_t>>;

// Finds no service for any name, for tests whose outcome must not depend on what the host offers.
void* HOST_CALL noServices(const char*, std::int32_t) { return nullptr; }

// Global because the lookup callback takes no context pointer that could carry a counter. It keeps
// its value between tests, so a test sets it to 0 before counting.
int g_lookups = 0;
void* HOST_CALL countedNoServices(const char*, std::int32_t) {
    ++g_lookups;
    return nullptr;
}

// Opens the plug-in file anew for each test and closes it with the fixture. The fatal assertion in
// SetUp keeps a test body from running with a null plugin_.
class BuiltPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_ = standin::PluginFile::open(QM_PLUGIN_PATH, error_);
        ASSERT_NE(plugin_, nullptr) << error_;
        EXPECT_TRUE(error_.empty());
    }
    std::string error_;
    std::unique_ptr<standin::PluginFile> plugin_;
};

TEST_F(BuiltPluginTest, DescriptorHoldsTheFixedWords) {
    const HostModuleDescriptor& descriptor = plugin_->descriptor();
    EXPECT_EQ(descriptor.sysSync, 0x04121994u);
    EXPECT_EQ(descriptor.sysVersion, 3u);
    EXPECT_EQ(descriptor.sysMachine, 0x300u);
    // The startup's own return value is kept by the loader. 0 would mean that the module did not
    // start and the opening was refused.
    EXPECT_EQ(plugin_->startupResult(), 4);
    EXPECT_EQ(plugin_->path(), QM_PLUGIN_PATH);
}

TEST_F(BuiltPluginTest, OffersTheHandlerThenTheInterfaceWithTheSharedTags) {
    // Vector equality compares order as well as content, so the same four pairs in another order
    // would fail.
    const Tags tags = {
        {"Quellomark", 0x409u}, {"Quellomark", 0x411u}, {"Quellomark", 0x10000u}, {"Quellomark", 0x40000u}};
    const std::vector<standin::ServerInfo> servers = plugin_->servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].className, "ItemMotionHandler");
    EXPECT_EQ(servers[1].className, "ItemMotionInterface");
    for (const standin::ServerInfo& server : servers) {
        EXPECT_EQ(server.name, "Quellomark");
        EXPECT_EQ(server.tags, tags);
    }
    const HostServerRecord* records = plugin_->descriptor().serverDefs;
    // Compares addresses, not content: both records must point at one tag array, which the equal
    // lists above do not prove.
    EXPECT_EQ(records[0].tagInfo, records[1].tagInfo);
    EXPECT_TRUE(plugin_->hasServer("ItemMotionHandler", "Quellomark"));
    // Names match exactly. A different case or a trailing space counts as another server.
    EXPECT_FALSE(plugin_->hasServer("ItemMotionHandler", "quellomark"));
    EXPECT_FALSE(plugin_->hasServer("ItemMotionInterface", "Quellomark "));
}

TEST_F(BuiltPluginTest, RefusesActivationVersionsOtherThanFourAndTouchesNothing) {
    for (const char* className : {"ItemMotionHandler", "ItemMotionInterface"}) {
        for (int version : {3, 5}) {
            SCOPED_TRACE(std::string(className) + " version " + std::to_string(version));
            // A record full of a recognisable pattern: a refused activation leaves it as it is.
            unsigned char record[64];
            std::fill(std::begin(record), std::end(record), static_cast<unsigned char>(0xA5));
            // 1 is the server's refusal of the version, distinct from the -1 that the loader gives
            // when no server matches.
            EXPECT_EQ(plugin_->activate(className, "Quellomark", noServices, record, version), 1);
            for (unsigned char byte : record)
                ASSERT_EQ(byte, 0xA5);
        }
    }
}

TEST_F(BuiltPluginTest, ActivatesTheHandlerWithVersionFour) {
    // Value-initialised, so every entry starts null and a non-null one after the activation was
    // filled in by the plug-in.
    HostInstanceFuncs instanceFuncs{};
    // Stands for the host's private data. The activation fills the function entries around priv
    // but must leave this pointer alone.
    int hostWord = 0;
    instanceFuncs.priv = &hostWord;
    HostItemFuncs itemFuncs{};
    HostMotionHandler handler{&instanceFuncs, &itemFuncs, nullptr, nullptr};
    g_lookups = 0;
    // Leaves out the version argument, so the loader's default, HOST_ACTIVATE_VERSION, is passed.
    // Activation succeeds although each lookup returns null.
    ASSERT_EQ(plugin_->activate("ItemMotionHandler", "Quellomark", countedNoServices, &handler), 0);
    EXPECT_EQ(g_lookups, 4);  // the four scene services, nothing more
    EXPECT_EQ(handler.inst, &instanceFuncs);
    EXPECT_EQ(handler.item, &itemFuncs);
    EXPECT_EQ(instanceFuncs.priv, &hostWord);
    EXPECT_NE(instanceFuncs.create, nullptr);
    EXPECT_NE(instanceFuncs.destroy, nullptr);
    EXPECT_NE(instanceFuncs.copy, nullptr);
    EXPECT_NE(instanceFuncs.load, nullptr);
    EXPECT_NE(instanceFuncs.save, nullptr);
    EXPECT_NE(instanceFuncs.describe, nullptr);
    EXPECT_NE(itemFuncs.useItems, nullptr);
    EXPECT_NE(itemFuncs.changeID, nullptr);
    EXPECT_NE(handler.evaluate, nullptr);
    EXPECT_NE(handler.flags, nullptr);
}

TEST_F(BuiltPluginTest, ActivatesTheInterfaceWithVersionFour) {
    int instance = 0;
    // Only inst is set by the host side here. The activation must keep it and fill options and
    // command.
    HostInterface record{&instance, nullptr, nullptr, nullptr};
    ASSERT_EQ(plugin_->activate("ItemMotionInterface", "Quellomark", noServices, &record), 0);
    EXPECT_EQ(record.inst, &instance);
    EXPECT_NE(record.options, nullptr);
    EXPECT_NE(record.command, nullptr);
}

TEST_F(BuiltPluginTest, UnknownServersAreNotActivated) {
    int record = 0;
    // -1 means that no server has this class and name, so no activation function runs. That is why
    // a plain int can stand in for the record, and it must still be 0 at the end.
    EXPECT_EQ(plugin_->activate("ItemMotionHandler", "Other", noServices, &record), -1);
    EXPECT_EQ(plugin_->activate("ItemMotionHandler ", "Quellomark", noServices, &record), -1);
    EXPECT_EQ(record, 0);
}

TEST_F(BuiltPluginTest, ASecondOpeningOutlivesTheFirst) {
    std::string error;
    std::unique_ptr<standin::PluginFile> second = standin::PluginFile::open(QM_PLUGIN_PATH, error);
    ASSERT_NE(second, nullptr) << error;
    // Closes the first opening while the second is in use. The descriptor and the server list read
    // next must not depend on it.
    plugin_.reset();
    EXPECT_EQ(second->descriptor().sysSync, HOST_MODULE_SYNC);
    EXPECT_EQ(second->servers().size(), 2u);
}

TEST(SoundModuleTest, CallsStartupOnOpenAndShutdownOnClose) {
    std::string error;
    std::unique_ptr<standin::PluginFile> plugin = standin::PluginFile::open(QM_TEST_MODULE_SOUND, error);
    ASSERT_NE(plugin, nullptr) << error;
    // 7 is what the test module's startup returns when QM_TEST_STARTUP is not defined.
    EXPECT_EQ(plugin->startupResult(), 7);
    const std::vector<standin::ServerInfo> servers = plugin->servers();
    ASSERT_EQ(servers.size(), 1u);
    // The list stops before the closing record with the null text, so two of the three array
    // entries appear.
    EXPECT_EQ(servers[0].tags, (Tags{{"Probe", 0x409u}, {"Probe tag two", 0x10000u}}));

    // The module keeps this variable's address and increments it at shutdown. It is declared after
    // plugin and would be destroyed before it, so the explicit reset below must come while the
    // counter still exists.
    int shutdowns = 0;
    // The probe's activation answers the version it was given and keeps the counter.
    EXPECT_EQ(plugin->activate("TestProbe", "Probe", noServices, &shutdowns), HOST_ACTIVATE_VERSION);
    // The module accepts any version and returns it, so 9 coming back shows that the argument is
    // passed on unchanged rather than replaced by the default.
    EXPECT_EQ(plugin->activate("TestProbe", "Probe", noServices, &shutdowns, 9), 9);
    EXPECT_EQ(shutdowns, 0);
    plugin.reset();
    EXPECT_EQ(shutdowns, 1);
}

}  // namespace
