// The host's double-precision world matrices agree with the plug-in's single-precision
// chainWorldMatrix, called with the host's own item service, for random hierarchies.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/item_info.h"
#include "math/item_transforms.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace {

TEST(StandinPluginMathAgreement, WorldMatricesOfRandomHierarchies) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    std::uniform_real_distribution<double> s(0.5, 1.5);
    for (int round = 0; round < 10; ++round) {
        // Each round starts with an empty scene while the generator runs on from its fixed seed,
        // so the ten rounds draw different hierarchies, and a failing round comes up again on the
        // next run.
        standin::Host host;
        standin::Scene& scene = host.scene();
        const auto* items = static_cast<const HostItemInfo*>(standin::Host::lookupFunction()(HOST_ITEM_INFO_NAME, 0));
        ASSERT_NE(items, nullptr);
        std::vector<standin::ItemId> ids;
        for (int i = 0; i < 30; ++i) {
            // The range ends at i - 1, so a parent is already in ids and no cycle can arise. Item
            // 0 can only draw -1 and becomes a root; item 3 draws from -1, 0, 1 and 2.
            const int parent = std::uniform_int_distribution<int>(-1, i - 1)(rng);
            const standin::ItemId id = scene.createItem(
                standin::ItemKind::Object, "I", parent < 0 ? standin::kNone : ids[static_cast<std::size_t>(parent)]);
            // Braced lists are evaluated from left to right, which fixes which draw goes to x, y
            // and z; reordering these calls changes the hierarchies tested.
            scene.setParam(id, standin::Param::Position, {u(rng), u(rng), u(rng)});
            scene.setParam(id, standin::Param::Rotation, {u(rng), u(rng), u(rng)});
            scene.setParam(id, standin::Param::Scale, {s(rng), s(rng), s(rng)});
            scene.setParam(id, standin::Param::Pivot, {u(rng), u(rng), u(rng)});
            scene.setParam(id, standin::Param::PivotRotation, {u(rng), u(rng), u(rng)});
            ids.push_back(id);
        }
        for (const standin::ItemId id : ids) {
            const standin::Matrix4 expected = host.worldMatrix(id, 0.0);
            const qm::Mat4 got =
                qm::chainWorldMatrix(items, standin::toHostItem(id), nullptr, 0.0, qm::StartPivotRotation::excluded);
            for (int r = 0; r < 4; ++r) {
                // The tolerance grows with the entry, as rounding error does: 2e-4 for an expected
                // 0, 2e-3 for an expected 9 or -9.
                for (int c = 0; c < 4; ++c) {
                    // Single precision through a chain of up to 30 products of moderate entries.
                    EXPECT_NEAR(got.m[r][c], expected.m[r][c], 2e-4 * (1.0 + std::abs(expected.m[r][c])))
                        << "round " << round << " item " << id << " entry " << r << "," << c;
                }
            }
        }
    }
}

}  // namespace
