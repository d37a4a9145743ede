// The loaded plug-in in a stand-in host that withholds scene services.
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

// Checks how much of the handler still works when the host lacks services, first one at a time and
// then all five together. The parameterised test reads from its case which results to expect,
// while the lifecycle calls around them must succeed in every case. The last test bypasses the
// host's instance handling: it activates the handler itself and calls the filled-in entries
// directly. Services are withdrawn before activation throughout, because that is when the handler
// keeps them.
const std::vector<std::string> sceneServices = {HOST_ITEM_INFO_NAME, HOST_BONE_INFO_NAME, HOST_CHANNEL_INFO_NAME,
                                                HOST_ENVELOPE_SERVICE_NAME, HOST_INTERFACE_INFO_NAME};

// One row of the table: the service to withdraw and what an instance still achieves without it.
// The flags are separate because finding the rig does not imply binding channels: without bone
// info both items are found but no solver group exists.
struct WithdrawnCase {
    const char* service;
    bool findsRig;  // end item and controller
    bool bindsChannels;  // the solver's group, found or created
};

// GoogleTest finds this by argument type and shows the service name in failure messages instead of
// the struct's bytes.
void PrintTo(const WithdrawnCase& c, std::ostream* out) { *out << '"' << c.service << '"'; }

class HostWithdrawnService : public plugin_test::PluginHost, public testing::WithParamInterface<WithdrawnCase> {};

TEST_P(HostWithdrawnService, LeavesWhatItWouldAnswerUnfoundAndNothingFails) {
    const Arm arm = buildArm();
    host.withdrawService(GetParam().service);  // before the handler's activation keeps the services
    const standin::InstanceId id = apply(arm.root);

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(host.usedItems(id),
              (GetParam().findsRig ? std::vector<ItemId>{arm.controller, arm.end} : std::vector<ItemId>{}));
    EXPECT_EQ(solverGroups(arm.root).size(), GetParam().bindsChannels ? 1u : 0u);
    EXPECT_EQ(host.describe(id), "");

    std::string error;
    standin::DataStream block;
    EXPECT_TRUE(host.saveInstanceData(id, block, error)) << error;
    // The instance gets back the block it has just saved, so both directions run without the
    // service.
    EXPECT_TRUE(host.loadInstanceData(id, block, error)) << error;
    host.evaluate(0.0);
    host.evaluate(0.5);
    const standin::InstanceId copy = host.copyInstance(id, arm.top, error);
    EXPECT_NE(copy, 0u) << error;
    // Empty even in the rows where the original found its rig.
    EXPECT_EQ(host.usedItems(copy), std::vector<ItemId>{});
    EXPECT_TRUE(host.removeInstance(copy));
    EXPECT_TRUE(host.removeInstance(id));
}

INSTANTIATE_TEST_SUITE_P(EachService, HostWithdrawnService,
                         testing::Values(WithdrawnCase{HOST_ITEM_INFO_NAME, false, false},
                                         WithdrawnCase{HOST_BONE_INFO_NAME, true, false},
                                         WithdrawnCase{HOST_CHANNEL_INFO_NAME, true, false},
                                         WithdrawnCase{HOST_ENVELOPE_SERVICE_NAME, true, false},
                                         WithdrawnCase{HOST_INTERFACE_INFO_NAME, true, true}));

using HostWithoutSceneServices = plugin_test::PluginHost;

TEST_F(HostWithoutSceneServices, TheHostDrivesTheLifecycle) {
    const Arm arm = buildArm();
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
    EXPECT_EQ(scene().itemCount(), 6u);
}

TEST(HostWithoutSceneServicesAtActivation, EveryHandlerEntryRuns) {
    standin::Host host;
    for (const std::string& name : sceneServices)
        host.withdrawService(name);
    const ItemId item = host.scene().createItem(standin::ItemKind::Object, "Lonely");
    // The lookup function passed to activate is static and names no host, so this one has to be
    // made current first.
    host.makeCurrent();

    std::string error;
    const std::unique_ptr<standin::PluginFile> file = standin::PluginFile::open(qm_test::builtPluginPath(), error);
    ASSERT_NE(file, nullptr) << error;
    HostInstanceFuncs inst{};
    HostItemFuncs items{};
    HostMotionHandler handler{&inst, &items, nullptr, nullptr};
    ASSERT_EQ(file->activate(HOST_MOTION_HANDLER_CLASS, "Quellomark", standin::Host::lookupFunction(), &handler), 0);

    HostError createError = nullptr;
    HostInstance first = inst.create(nullptr, standin::toHostItem(item), &createError);
    HostInstance second = inst.create(nullptr, nullptr, &createError);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(createError, nullptr);
    EXPECT_STREQ(inst.describe(first), "");
    // The list ends at a null, so a null first element means that no items are used.
    EXPECT_EQ(items.useItems(first)[0], nullptr);
    const HostItem pairs[] = {standin::toHostItem(item), nullptr, nullptr};
    items.changeID(first, pairs);
    EXPECT_EQ(handler.flags(first), 0u);
    EXPECT_EQ(inst.copy(second, first), nullptr);
    // The instances go while file is still in scope, as destroy points into the opened plug-in.
    inst.destroy(second);
    inst.destroy(first);
    inst.destroy(nullptr);
}

}  // namespace
