// Item transforms: hand-worked cases and random hierarchies against Eigen's axis-angle rotations.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "standin/host.h"
#include "standin/transform.h"

namespace {

using standin::ItemMotion;
using standin::Param;
using standin::Vec3;

constexpr double kPi = std::numbers::pi;

// Compares the coordinates one by one, so a failure names the axis that is off; the text tells
// which case it was.
void expectNear(const Vec3& a, const Vec3& b, double tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Sets one parameter and leaves the rest at their defaults, which the identity case below shows to
// have no effect.
ItemMotion with(Param p, Vec3 v) {
    ItemMotion m;
    m[p] = v;
    return m;
}

// One row of the table below: a point, the motion applied to it, and where it must land.
struct PointCase {
    const char* what;
    ItemMotion motion;
    Vec3 point;
    Vec3 expected;
};

TEST(StandinTransform, HandWorkedPoints) {
    ItemMotion scaledAboutPivot;
    // The pivot is taken off before scaling: (0, 2, 0) becomes (0, 1, 0), and doubling brings it
    // back to (0, 2, 0).
    scaledAboutPivot.scale = {2, 2, 2};
    scaledAboutPivot.pivot = {0, 1, 0};
    ItemMotion bothHeadings;
    // Both rotations turn about the same axis, so the quarter turns add up to a half turn.
    bothHeadings.rotation = {kPi / 2, 0, 0};
    bothHeadings.pivotRotation = {kPi / 2, 0, 0};
    const std::vector<PointCase> cases = {
        {"identity", ItemMotion{}, {1, 2, 3}, {1, 2, 3}},
        {"position moves the origin", with(Param::Position, {1, 2, 3}), {0, 0, 0}, {1, 2, 3}},
        {"pivot is taken off", with(Param::Pivot, {0, 1, 0}), {0, 0, 0}, {0, -1, 0}},
        {"scale about the pivot keeps twice the pivot", scaledAboutPivot, {0, 2, 0}, {0, 2, 0}},
        {"scale about the pivot sends it to the origin", scaledAboutPivot, {0, 1, 0}, {0, 0, 0}},
        {"heading turns +Z to +X", with(Param::Rotation, {kPi / 2, 0, 0}), {0, 0, 1}, {1, 0, 0}},
        {"pitch turns +Z to -Y", with(Param::Rotation, {0, kPi / 2, 0}), {0, 0, 1}, {0, -1, 0}},
        {"bank turns +X to +Y", with(Param::Rotation, {0, 0, kPi / 2}), {1, 0, 0}, {0, 1, 0}},
        {"pivot heading turns +Z to +X", with(Param::PivotRotation, {kPi / 2, 0, 0}), {0, 0, 1}, {1, 0, 0}},
        {"both headings turn +Z to -Z", bothHeadings, {0, 0, 1}, {0, 0, -1}},
        // Bank applies first: +X banks to +Y, then pitch turns +Y to +Z, then heading +Z to +X.
        {"bank, then pitch, then heading", with(Param::Rotation, {kPi / 2, kPi / 2, kPi / 2}), {1, 0, 0}, {1, 0, 0}},
    };
    for (const PointCase& c : cases) {
        // Not compared exactly, because the cosine of the rounded kPi / 2 is a tiny number and not
        // 0.
        expectNear(standin::transformPoint(c.point, standin::localMatrix(c.motion)), c.expected, 1e-12, c.what);
    }
}

// Taking off the pivot turns that point into zero, which scale and both rotations leave at zero,
// so only the position remains. That holds even for the negative scales drawn here.
TEST(StandinTransform, PivotLandsOnThePosition) {
    // A fixed seed, so a failing motion comes up again on the next run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int i = 0; i < 50; ++i) {
        ItemMotion m;
        m.position = {u(rng), u(rng), u(rng)};
        m.rotation = {u(rng), u(rng), u(rng)};
        m.scale = {u(rng), u(rng), u(rng)};
        m.pivot = {u(rng), u(rng), u(rng)};
        m.pivotRotation = {u(rng), u(rng), u(rng)};
        expectNear(standin::transformPoint(m.pivot, standin::localMatrix(m)), m.position, 1e-12, "pivot");
    }
}

// The same transform built as column-vector affine maps from axis-angle rotations.
Eigen::Matrix3d eigenRotation(const Vec3& hpb) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    // With column vectors the rightmost factor acts first: bank about Z, then pitch about X, then
    // heading about Y, with x, y and z of the argument holding heading, pitch and bank.
    return (AngleAxisd(hpb.x, Vector3d::UnitY()) * AngleAxisd(hpb.y, Vector3d::UnitX()) *
            AngleAxisd(hpb.z, Vector3d::UnitZ()))
        .toRotationMatrix();
}

// Eigen's calls multiply on the right, so the last one written acts on the point first: pivot off,
// scale, rotation, pivot rotation, position. Reordering these lines changes the transform.
Eigen::Affine3d eigenLocal(const ItemMotion& m) {
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    a.translate(Eigen::Vector3d(m.position.x, m.position.y, m.position.z));
    a.rotate(eigenRotation(m.pivotRotation));
    a.rotate(eigenRotation(m.rotation));
    a.scale(Eigen::Vector3d(m.scale.x, m.scale.y, m.scale.z));
    a.translate(Eigen::Vector3d(-m.pivot.x, -m.pivot.y, -m.pivot.z));
    return a;
}

// Builds random trees of 300 items and compares the host's world points and positions with
// products formed by Eigen from the same motions.
TEST(StandinTransform, RandomHierarchiesAgreeWithEigen) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-2, 2);
    // Scales stay well above zero, so no ancestor flattens the items below it.
    std::uniform_real_distribution<double> s(0.3, 2);
    for (int round = 0; round < 5; ++round) {
        standin::Host host;
        standin::Scene& scene = host.scene();
        std::vector<standin::ItemId> items;
        std::vector<int> parentOf;
        std::vector<ItemMotion> motions;
        // More items than the host keeps worked-out matrices for, asked in a random order: an
        // item and an ancestor often share a slot of its table.
        for (int i = 0; i < 300; ++i) {
            // A parent is drawn from the earlier items only, so no cycle can arise; -1 puts the
            // item at the top level. The first item has none to choose from.
            const int parent = i == 0 ? -1 : std::uniform_int_distribution<int>(-1, i - 1)(rng);
            items.push_back(scene.createItem(standin::ItemKind::Object, "I",
                                             parent < 0 ? standin::kNone : items[static_cast<std::size_t>(parent)]));
            parentOf.push_back(parent);
            ItemMotion m;
            m.position = {u(rng), u(rng), u(rng)};
            m.rotation = {u(rng), u(rng), u(rng)};
            m.scale = {s(rng), s(rng), s(rng)};
            m.pivot = {u(rng), u(rng), u(rng)};
            m.pivotRotation = {u(rng), u(rng), u(rng)};
            for (int p = 0; p < standin::kParamCount; ++p) {
                // The values go into both the scene and the motions list, which is what lets the
                // two sides be compared later.
                scene.setParam(items.back(), static_cast<Param>(p), m[static_cast<Param>(p)], 0.0);
            }
            motions.push_back(m);
        }
        std::vector<std::size_t> asked(items.size());
        for (std::size_t i = 0; i < asked.size(); ++i)
            asked[i] = i;
        // Shuffles indices and not the items, so that items, parentOf and motions still match by
        // position.
        std::shuffle(asked.begin(), asked.end(), rng);
        for (const std::size_t i : asked) {
            Eigen::Affine3d world = Eigen::Affine3d::Identity();
            for (int up = static_cast<int>(i); up >= 0; up = parentOf[static_cast<std::size_t>(up)]) {
                // Ancestors go on the left while climbing. For item 7 under 3 under 0 the result
                // is L0 * L3 * L7, so the item's own transform acts first.
                world = eigenLocal(motions[static_cast<std::size_t>(up)]) * world;
            }
            const Vec3 p{u(rng), u(rng), u(rng)};
            const Eigen::Vector3d expected = world * Eigen::Vector3d(p.x, p.y, p.z);
            // Looser than for single matrices, since rounding errors build up along the chain.
            expectNear(standin::transformPoint(p, host.worldMatrix(items[i], 0.0)),
                       {expected.x(), expected.y(), expected.z()}, 1e-9, "world point");
            // World position: the item's position carried by its parent's world transform.
            Eigen::Affine3d parentWorld = Eigen::Affine3d::Identity();
            // Starts at the parent, leaving out the item's own rotation, scale and pivot. For a
            // top-level item the loop doesn't run and the position stands as it is.
            for (int up = parentOf[i]; up >= 0; up = parentOf[static_cast<std::size_t>(up)]) {
                parentWorld = eigenLocal(motions[static_cast<std::size_t>(up)]) * parentWorld;
            }
            const Vec3& pos = motions[i].position;
            const Eigen::Vector3d wp = parentWorld * Eigen::Vector3d(pos.x, pos.y, pos.z);
            expectNear(host.worldPosition(items[i], 0.0), {wp.x(), wp.y(), wp.z()}, 1e-9, "world position");
        }
    }
}

// A chain of 10000 links, where one nested call per ancestor could use up the stack.
TEST(StandinTransform, DeepChainWorldMatrixWithoutRecursion) {
    standin::Host host;
    standin::Scene& scene = host.scene();
    standin::ItemId parent = standin::kNone;
    standin::ItemId last = standin::kNone;
    constexpr int kDepth = 10000;
    for (int i = 0; i < kDepth; ++i) {
        last = scene.createItem(standin::ItemKind::Object, "Link", parent);
        scene.setParam(last, Param::Position, {0, 0, 0.001});
        parent = last;
    }
    // Links neither turn nor scale, so their steps of 0.001 simply add up to 10 along Z.
    EXPECT_NEAR(host.worldPosition(last, 0.0).z, 0.001 * kDepth, 1e-9);
}

}  // namespace

// The local matrix leaves the factors' fixed zeros and ones out of its products; it must give the
// bits of the five general products for every motion, signed zeros, infinities, NaN and products
// that overflow among them.
TEST(LocalMatrix, GivesTheBitsOfTheGeneralProducts) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> any(-4.0, 4.0);
    std::uniform_int_distribution<int> pick(0, 19);
    const double inf = std::numeric_limits<double>::infinity();
    // Products of two entries near 1e300 overflow to infinity, and 1e-320 is a subnormal number.
    const double edges[] = {0.0, -0.0, 1.0, -1.0, kPi / 2, -kPi, inf, -inf, std::nan(""), 1e300, -1e300, 1e-320};
    // About 12 in 100 draws give an edge value (12/20 times 4/20), 63 give plain zero and 25 an
    // ordinary number. The bound 12 is the length of edges and has to change with it.
    auto value = [&] {
        const int p = pick(random);
        if (p < 12 && pick(random) < 4) return edges[p];
        return p < 15 ? 0.0 : any(random);
    };
    int differing = 0;
    for (int n = 0; n < 20000; ++n) {
        ItemMotion m;
        for (const Param p : {Param::Position, Param::Rotation, Param::Scale, Param::Pivot, Param::PivotRotation}) {
            m[p] = {value(), value(), value()};
        }
        // Every third motion has unit scale, which independent draws would hardly produce.
        if (n % 3 == 0) m.scale = {1.0, 1.0, 1.0};
        const standin::Matrix4 fast = standin::localMatrix(m);
        const standin::Matrix4 general = standin::localMatrixByProducts(m);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const double a = fast.m[i][j];
                const double b = general.m[i][j];
                // Two NaNs count as equal whatever their bits. The sign is compared separately
                // because 0.0 == -0.0 is true.
                const bool same = std::isnan(a) ? std::isnan(b) : (a == b && std::signbit(a) == std::signbit(b));
                // The count goes up for each differing entry, but only the first five are printed;
                // the check at the end still fails for the rest.
                if (!same && ++differing <= 5)
                    ADD_FAILURE() << "motion " << n << " entry " << i << j << ": " << a << " against " << b;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}
