// The loaded plug-in in a stand-in host that withholds every scene service.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "arm_scene.h"
#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"
#include "standin/plugin_loader.h"
#include "support/plugin_host.h"

namespace {

using plugin_test::Arm;
using standin::ItemId;

// Runs the loaded plug-in with all five services withdrawn and checks that it still answers
// instead of failing. The first test goes through the host's own instance calls; the second
// activates the handler itself and calls the entries it filled in. In both, the services are
// withdrawn before the handler is activated, since activation is when it takes them.
const std::vector<std::string> sceneServices = {HOST_ITEM_INFO_NAME, HOST_BONE_INFO_NAME, HOST_CHANNEL_INFO_NAME,
                                                HOST_ENVELOPE_SERVICE_NAME, HOST_INTERFACE_INFO_NAME};

// Each service missing in turn is the unit tests' table (the lifecycle) and the fault suite's
// (the evaluation); here, all of them at once.
using HostWithoutSceneServices = plugin_test::PluginHost;

TEST_F(HostWithoutSceneServices, TheHostDrivesTheLifecycle) {
    const Arm arm = buildArm();
    // From here on the handler can find neither end item nor controller, so the instance applied
    // below uses no items.
    for (const std::string& name : sceneServices)
        host.withdrawService(name);
    const standin::InstanceId id = apply(arm.root);
    EXPECT_EQ(host.describe(id), "");
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});
    std::string error;
    const standin::InstanceId copy = host.copyInstance(id, arm.end, error);
    EXPECT_NE(copy, 0u) << error;
    host.evaluate(0.0);
    EXPECT_TRUE(host.removeInstance(copy));
    EXPECT_TRUE(host.removeInstance(id));
    // Applying, copying and removing handlers must leave the items themselves alone.
    EXPECT_EQ(scene().itemCount(), 6u);
}

TEST(HostWithoutSceneServicesAtActivation, EveryHandlerEntryRuns) {
    standin::Host host;
    for (const std::string& name : sceneServices)
        host.withdrawService(name);
    const ItemId item = host.scene().createItem(standin::ItemKind::Object, "Lonely");
    host.makeCurrent();

    std::string error;
    const std::unique_ptr<standin::PluginFile> file = standin::PluginFile::open(qm_test::builtPluginPath(), error);
    ASSERT_NE(file, nullptr) << error;
    HostInstanceFuncs inst{};
    HostItemFuncs items{};
    // The two null members are entries for activation to fill, so nothing may be called through
    // these tables before it returns 0.
    HostMotionHandler handler{&inst, &items, nullptr, nullptr};
    ASSERT_EQ(file->activate(HOST_MOTION_HANDLER_CLASS, "Quellomark", standin::Host::lookupFunction(), &handler), 0);

    HostError createError = nullptr;
    HostInstance first = inst.create(nullptr, standin::toHostItem(item), &createError);
    HostInstance second = inst.create(nullptr, nullptr, &createError);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(createError, nullptr);
    EXPECT_STREQ(inst.describe(first), "");
    EXPECT_EQ(items.useItems(first)[0], nullptr);
    // One pair, the item and null in its place, then a null that ends the list.
    const HostItem pairs[] = {standin::toHostItem(item), nullptr, nullptr};
    items.changeID(first, pairs);
    EXPECT_EQ(handler.flags(first), 0u);
    EXPECT_EQ(inst.copy(second, first), nullptr);
    inst.destroy(second);
    inst.destroy(first);
    // destroy has to accept null as well as a live instance.
    inst.destroy(nullptr);
}

}  // namespace
