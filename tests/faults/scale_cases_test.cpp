// Scenes of a size the host allows and a rig seldom has: 100,000 items, and a root 10,000 levels
// below the top of its hierarchy.
#include <gtest/gtest.h>

#include <string>

#include "fault_rig.h"
#include "support/evaluation_calls.h"

namespace faults {

namespace {

using standin::ItemKind;
using standin::Param;
using standin::Vec3;

constexpr int kFillers = 100000;
constexpr int kDeep = 10000;

void expectSolved(const Outcome& outcome) {
    EXPECT_TRUE(outcome.rotationWritten);
    EXPECT_FALSE(outcome.rotationKept);
    EXPECT_TRUE(outcome.rotationFinite);
    EXPECT_EQ(outcome.keys, 4);
    EXPECT_TRUE(outcome.keysFinite);
}

// 100,000 items under the rig's top item, all of them met by the default controller search
// before the controller, which comes last.
TEST_F(FaultHost, TheControllerIsFoundBehindAHundredThousandItems) {
    standin::Scene& s = scene();
    const standin::ItemId top = s.createItem(ItemKind::Object, "Top");
    for (int i = 0; i < kFillers; ++i)
        s.createItem(ItemKind::Object, "Filler", top);
    qm_test::ArmLayout layout;
    layout.ancestors = {};
    layout.under = top;
    const qm_test::ArmRig rig = qm_test::buildArm(s, layout);
    s.setParam(rig.controller, Param::Position, Vec3{2.0, 1.0, 3.0});
    ASSERT_GE(s.itemCount(), static_cast<std::size_t>(kFillers));

    const HostInstance instance = apply(rig);
    expectSolved(evaluate(instance, rig, 0.5));
    host.evaluate(0.5);
    EXPECT_EQ(host.usedItems(host.instancesOn(rig.root).at(0)),
              (std::vector<standin::ItemId>{rig.controller, rig.end}));
}

class DeepHierarchy : public FaultHost {
protected:
    void SetUp() override {
        FaultHost::SetUp();
        rig = qm_test::buildArm(scene(), qm_test::chainLayout(kDeep));
        scene().setParam(rig.controller, Param::Position, Vec3{2.0, 1.0, 3.0});
        for (const standin::ItemId link : rig.links)
            scene().setParam(link, Param::Position, Vec3{0.0, 1e-4, 0.0});
    }

    qm_test::ArmRig rig;
};

TEST_F(DeepHierarchy, EvaluatesWithTheCallsOfTheFormulaAndGoesWithItsTop) {
    ASSERT_EQ(scene().depth(rig.root), static_cast<std::size_t>(kDeep));
    const HostInstance instance = apply(rig);
    host.resetCallCounts();
    const Outcome outcome = evaluate(instance, rig, 0.5);
    EXPECT_EQ(host.callCounts().total, qm_test::boundEvaluationCalls(kDeep).total());
    expectSolved(outcome);
    host.evaluate(0.5);
    EXPECT_TRUE(scene().removeItem(rig.top));
    EXPECT_TRUE(host.instances().empty());
    host.evaluate(0.5);
}

}  // namespace

}  // namespace faults
