// The host calls a rig binding makes, counted by the stand-in host. The plug-in's code is linked
// into this test and offered to the host as a server, so that bindRig can be called on its own
// on an instance that the host created.
#include <gtest/gtest.h>

#include <string>

#include "host/motion_handler.h"
#include "record/solver_instance.h"
#include "module/kept_services.h"
#include "module/module_entries.h"
#include "rig/rig_binding.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

namespace {

constexpr const char* kLinkedServer = "QuellomarkLinked";

class BoundRigCalls : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.registerServer(HOST_MOTION_HANDLER_CLASS, kLinkedServer, qm::activateHandler));
        shoulder = qm_test::buildArm(host.scene()).root;
    }

    qm::SolverInstance& applied() {
        std::string error;
        const standin::InstanceId id = qm_test::applyHandler(host, shoulder, error, kLinkedServer);
        EXPECT_NE(id, 0u) << error;
        // The instance is the linked code's own record.
        auto* const record = static_cast<qm::SolverInstance*>(qm_test::pluginInstance(host, id));
        EXPECT_NE(record, nullptr);
        return *record;
    }

    standin::Host host;
    standin::ItemId shoulder = standin::kNone;
};

TEST_F(BoundRigCalls, ABoundRigMakesNoHostCallAtAll) {
    qm::SolverInstance& instance = applied();
    ASSERT_FALSE(instance.boneLengths.empty());
    host.resetCallCounts();
    for (int i = 0; i < 3; ++i)
        qm::bindRig(qm::hostServices, instance);
    const standin::ServiceCallCounts counts = host.callCounts();
    EXPECT_EQ(counts.total, 0u);
    EXPECT_EQ(counts.lookups, 0u);
}

TEST_F(BoundRigCalls, AnUnboundRigAsksTheHostAgainOnEveryCall) {
    host.scene().rename(host.scene().findItem("HandCtrl"), "Elsewhere");
    qm::SolverInstance& instance = applied();
    instance.endItem = nullptr;  // the default search runs again only without an end item
    host.resetCallCounts();
    qm::bindRig(qm::hostServices, instance);
    EXPECT_GT(host.callCounts().itemInfo, 0u);
    EXPECT_GT(host.callCounts().interfaceInfo, 0u);
    EXPECT_TRUE(instance.boneLengths.empty());
}

}  // namespace
