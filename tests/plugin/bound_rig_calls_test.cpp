// The host calls a rig binding makes, counted by the stand-in host. The plug-in's code is linked
// into this test and offered to the host as a server, so that bindRig can be called on its own
// on an instance that the host created.
#include <gtest/gtest.h>

#include <string>

#include "host/motion_handler.h"
#include "instance/solver_instance.h"
#include "module/module_entries.h"
#include "rig/rig_binding.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace {

constexpr const char* linkedServer = "QuellomarkLinked";

class BoundRigCalls : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.registerServer(HOST_MOTION_HANDLER_CLASS, linkedServer, qm::activateHandler));
        standin::Scene& scene = host.scene();
        const standin::ItemId arm = scene.createItem(standin::ItemKind::Object, "Arm");
        shoulder = scene.createItem(standin::ItemKind::Object, "Shoulder", arm);
        const standin::ItemId upper = scene.createBone(shoulder, "UpperArm", standin::kNone, 3.0);
        const standin::ItemId forearm = scene.createBone(shoulder, "Forearm", upper, 2.5);
        scene.createBone(shoulder, "Hand", forearm, 1.0);
        scene.createItem(standin::ItemKind::Object, "HandCtrl", arm);
    }

    qm::SolverInstance& applied() {
        std::string error;
        const standin::InstanceId id = host.applyHandler(shoulder, linkedServer, error);
        EXPECT_NE(id, 0u) << error;
        standin::InstanceInfo info;
        EXPECT_TRUE(host.instanceInfo(id, info));
        return *static_cast<qm::SolverInstance*>(info.instance);
    }

    standin::Host host;
    standin::ItemId shoulder = standin::kNone;
};

TEST_F(BoundRigCalls, ABoundRigMakesNoHostCallAtAll) {
    qm::SolverInstance& instance = applied();
    ASSERT_FALSE(instance.boneLengths.empty());
    host.resetCallCounts();
    for (int i = 0; i < 3; ++i) qm::bindRig(instance);
    const standin::ServiceCallCounts counts = host.callCounts();
    EXPECT_EQ(counts.total, 0u);
    EXPECT_EQ(counts.lookups, 0u);
}

TEST_F(BoundRigCalls, AnUnboundRigAsksTheHostAgainOnEveryCall) {
    host.scene().rename(host.scene().findItem("HandCtrl"), "Elsewhere");
    qm::SolverInstance& instance = applied();
    instance.endItem = nullptr;  // the default search runs again only without an end item
    host.resetCallCounts();
    qm::bindRig(instance);
    EXPECT_GT(host.callCounts().itemInfo, 0u);
    EXPECT_GT(host.callCounts().interfaceInfo, 0u);
    EXPECT_TRUE(instance.boneLengths.empty());
}

}  // namespace
