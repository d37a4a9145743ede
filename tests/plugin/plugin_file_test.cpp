// The plug-in file as the host opens it: its descriptor, its servers and their activation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "standin/host.h"
#include "standin/plugin_loader.h"
#include "support/plugin_host.h"

namespace {

// Opens the built plug-in file and checks what a host reads from it: the descriptor, the list of
// servers, and what activating each server writes. The fixture opens the file afresh for each test
// and owns it until the test ends. Activation takes a class name, a server name, a lookup function
// and a record to fill; a version it does not accept gives 1 and leaves the record's checked
// entries null, an accepted one gives 0 and fills them.
class LoadedPluginFile : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        file = standin::PluginFile::open(qm_test::builtPluginPath(), error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use file
        // without checking it.
        ASSERT_NE(file, nullptr) << error;
    }
    std::unique_ptr<standin::PluginFile> file;
};

TEST_F(LoadedPluginFile, DescribesTheModuleAndItsTwoServers) {
    const HostModuleDescriptor& descriptor = file->descriptor();
    EXPECT_EQ(descriptor.sysSync, 0x04121994u);
    EXPECT_EQ(descriptor.sysVersion, 3u);
    EXPECT_EQ(descriptor.sysMachine, 0x300u);
    EXPECT_EQ(file->startupResult(), 4);

    const std::vector<std::pair<std::string, std::uint32_t>> tags = {
        {"Quellomark", 0x409}, {"Quellomark", 0x411}, {"Quellomark", 0x10000}, {"Quellomark", 0x40000}};
    const std::vector<standin::ServerInfo> servers = file->servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].className, "ItemMotionHandler");
    EXPECT_EQ(servers[0].name, "Quellomark");
    EXPECT_EQ(servers[0].tags, tags);
    EXPECT_EQ(servers[1].className, "ItemMotionInterface");
    EXPECT_EQ(servers[1].name, "Quellomark");
    EXPECT_EQ(servers[1].tags, tags);
    // Compares addresses, not contents: both servers point at one shared tag table.
    EXPECT_EQ(descriptor.serverDefs[0].tagInfo, descriptor.serverDefs[1].tagInfo);
}

TEST_F(LoadedPluginFile, TheHandlerActivatesForVersionFourOnly) {
    standin::Host host;
    host.makeCurrent();
    // Only its address matters: it marks priv so that the test can see activation leave that
    // member alone.
    int hostWord = 0;
    HostInstanceFuncs inst{};
    inst.priv = &hostWord;
    HostItemFuncs items{};
    HostMotionHandler handler{&inst, &items, nullptr, nullptr};
    // The neighbours of 4 on both sides, so that neither an older nor a newer version is accepted.
    for (int version : {3, 5}) {
        EXPECT_EQ(
            file->activate(HOST_MOTION_HANDLER_CLASS, "Quellomark", standin::Host::lookupFunction(), &handler, version),
            1);
        EXPECT_EQ(inst.create, nullptr);
        EXPECT_EQ(handler.evaluate, nullptr);
    }
    EXPECT_EQ(file->activate(HOST_MOTION_HANDLER_CLASS, "Quellomark", standin::Host::lookupFunction(), &handler), 0);
    EXPECT_EQ(inst.priv, &hostWord);
    for (const void* entry :
         {reinterpret_cast<const void*>(inst.create), reinterpret_cast<const void*>(inst.destroy),
          reinterpret_cast<const void*>(inst.copy), reinterpret_cast<const void*>(inst.load),
          reinterpret_cast<const void*>(inst.save), reinterpret_cast<const void*>(inst.describe),
          reinterpret_cast<const void*>(items.useItems), reinterpret_cast<const void*>(items.changeID),
          reinterpret_cast<const void*>(handler.evaluate), reinterpret_cast<const void*>(handler.flags)}) {
        EXPECT_NE(entry, nullptr);
    }
    // Counted over all three activations, so the two refused ones looked up nothing.
    EXPECT_EQ(host.callCounts().lookups, 4u);  // the four scene services, nothing more
}

TEST_F(LoadedPluginFile, TheInterfaceFillsItsRecord) {
    standin::Host host;
    host.makeCurrent();
    int instance = 0;
    HostInterface record{&instance, nullptr, nullptr, nullptr};
    EXPECT_EQ(file->activate(HOST_MOTION_INTERFACE_CLASS, "Quellomark", standin::Host::lookupFunction(), &record, 3),
              1);
    EXPECT_EQ(record.options, nullptr);
    EXPECT_EQ(file->activate(HOST_MOTION_INTERFACE_CLASS, "Quellomark", standin::Host::lookupFunction(), &record), 0);
    // The caller sets inst before activation, which fills in options and command but must not
    // replace it.
    EXPECT_EQ(record.inst, &instance);
    EXPECT_NE(record.options, nullptr);
    EXPECT_NE(record.command, nullptr);
}

}  // namespace
