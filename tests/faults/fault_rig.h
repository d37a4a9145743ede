// A stand-in host with the plug-in file loaded, an arm rig, and what one evaluation of the
// handler did: the rotation it handed back and the keys it wrote at the evaluated time.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_handler.h"
#include "support/scene_access.h"

namespace faults {

struct Outcome {
    bool rotationWritten = false;
    bool rotationKept = false;  // what was written is the item's own keyed rotation
    bool rotationFinite = false;
    int keys = 0;  // output keys ("AngleArm1" ... "ZPosArm3") at the time
    bool keysFinite = true;
};

class FaultHost : public testing::Test {
protected:
    void SetUp() override;

    standin::Scene& scene() { return host.scene(); }
    // Applies the handler to the rig's root and opens the file's entries for direct calls.
    HostInstance apply(const qm_test::ArmRig& rig);
    // One call of the evaluation entry for the rig's root at time.
    Outcome evaluate(HostInstance instance, const qm_test::ArmRig& rig, double time);
    // The four output envelopes of the root's solver group; none where missing.
    std::array<standin::EnvelopeId, 4> outputEnvelopes(standin::ItemId root);
    bool hasSolverGroup(standin::ItemId root);
    // The plug-in's instance of the only handler instance on the item, or none.
    HostInstance instanceOn(standin::ItemId item);

    standin::Host host;
    qm_test::PluginHandler handler;
    bool handlerOpen = false;
};

}  // namespace faults
