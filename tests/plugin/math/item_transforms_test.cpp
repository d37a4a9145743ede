// Item matrices from host parameters against an independent composition in Eigen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "eigen_reference.h"
#include "math/item_transforms.h"
#include "support/fake_host.h"

namespace qm::test {
namespace {

// Items with parameters on the unit tests' fake host; a new item has a unit scale.
class FakeItemScene {
public:
    HostItem add(HostItem parent = nullptr) {
        const int added = host.addItem("", fake::id(parent));
        host.setParam(added, HOST_PARAM_SCALING, 1.0, 1.0, 1.0);
        return fake::item(added);
    }
    void set(HostItem item, int32_t code, double a, double b, double c) {
        host.setParam(fake::id(item), code, a, b, c);
    }
    const HostItemInfo* table() const { return &host.itemInfo; }

    fake::Host host;
};

struct ItemParams {
    Eigen::Vector3d position, rotation, scale, pivot, pivotRotation;
};

ItemParams randomParams(RandomSource& random) {
    ItemParams p;
    p.position = random.vector(-10.0, 10.0);
    p.rotation = random.vector(-kPi, kPi);
    p.scale = random.vector(0.2, 3.0);
    p.pivot = random.vector(-3.0, 3.0);
    p.pivotRotation = random.vector(-kPi, kPi);
    return p;
}

void store(FakeItemScene& scene, HostItem item, const ItemParams& p) {
    scene.set(item, HOST_PARAM_POSITION, p.position.x(), p.position.y(), p.position.z());
    scene.set(item, HOST_PARAM_ROTATION, p.rotation.x(), p.rotation.y(), p.rotation.z());
    scene.set(item, HOST_PARAM_SCALING, p.scale.x(), p.scale.y(), p.scale.z());
    scene.set(item, HOST_PARAM_PIVOT, p.pivot.x(), p.pivot.y(), p.pivot.z());
    scene.set(item, HOST_PARAM_PIVOT_ROTATION, p.pivotRotation.x(), p.pivotRotation.y(), p.pivotRotation.z());
}

// Column-vector form: x -> position + Rp * R * S * (x - pivot).
Eigen::Matrix4d referenceLocal(const ItemParams& p) {
    const auto& r = p.rotation;
    const auto& rp = p.pivotRotation;
    Eigen::Matrix4d column = Eigen::Matrix4d::Identity();
    const Eigen::Matrix3d linear =
        hostRotation(rp.x(), rp.y(), rp.z()) * hostRotation(r.x(), r.y(), r.z()) * p.scale.asDiagonal();
    column.topLeftCorner<3, 3>() = linear;
    column.topRightCorner<3, 1>() = p.position - linear * p.pivot;
    return column;
}

Eigen::Matrix4d referencePivotRotation(const ItemParams& p) {
    Eigen::Matrix4d column = Eigen::Matrix4d::Identity();
    column.topLeftCorner<3, 3>() = hostRotation(p.pivotRotation.x(), p.pivotRotation.y(), p.pivotRotation.z());
    return column;
}

Eigen::Vector3d transformPoint(const Mat4& m, const Eigen::Vector3d& p) {
    const Eigen::RowVector4d moved = Eigen::RowVector4d(p.x(), p.y(), p.z(), 1.0) * asEigen(m);
    return moved.head<3>().transpose();
}

TEST(ItemLocalMatrix, RandomParametersMatchEigenAndCarryThePivotOntoThePosition) {
    RandomSource random(41);
    for (int i = 0; i < kRandomCases; ++i) {
        FakeItemScene scene;
        const HostItem item = scene.add();
        const ItemParams p = randomParams(random);
        store(scene, item, p);
        const Mat4 local = itemLocalMatrix(scene.table(), item, 0.5);
        ASSERT_LE(maxDifference(local, referenceLocal(p).transpose()), 1e-5) << "case " << i;
        ASSERT_LE((transformPoint(local, p.pivot) - p.position).norm(), 2e-5) << "case " << i;
    }
}

TEST(ItemLocalMatrix, AsksForTheParametersInOrder) {
    FakeItemScene scene;
    const HostItem item = scene.add();
    itemLocalMatrix(scene.table(), item, 0.0);
    const std::vector<int32_t> expected = {HOST_PARAM_ROTATION, HOST_PARAM_POSITION, HOST_PARAM_SCALING,
                                           HOST_PARAM_PIVOT, HOST_PARAM_PIVOT_ROTATION};
    EXPECT_EQ(scene.host.paramCodes, expected);
}

struct LocalCase {
    const char* what;
    ItemParams params;
    std::vector<std::pair<Eigen::Vector3d, Eigen::Vector3d>> pointImages;
};

TEST(ItemLocalMatrix, HandWorkedPoints) {
    const Eigen::Vector3d zero = Eigen::Vector3d::Zero();
    const Eigen::Vector3d ones = Eigen::Vector3d::Ones();
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX();
    const Eigen::Vector3d y = Eigen::Vector3d::UnitY();
    const Eigen::Vector3d z = Eigen::Vector3d::UnitZ();
    const Eigen::Vector3d quarterHeading(kPi / 2, 0, 0);
    const LocalCase cases[] = {
        {"defaults", {zero, zero, ones, zero, zero}, {{x, x}, {y, y}, {z, z}, {zero, zero}}},
        {"position (1, 2, 3)", {{1, 2, 3}, zero, ones, zero, zero}, {{zero, {1, 2, 3}}, {x, {2, 2, 3}}}},
        {"pivot (0, 1, 0)", {zero, zero, ones, y, zero}, {{zero, -y}, {y, zero}}},
        {"scale 2 about pivot (0, 1, 0)", {zero, zero, 2 * ones, y, zero}, {{2 * y, 2 * y}, {y, zero}}},
        {"heading pi/2", {zero, quarterHeading, ones, zero, zero}, {{z, x}}},
        {"pivot heading pi/2", {zero, zero, ones, zero, quarterHeading}, {{z, x}}},
        {"both headings pi/2", {zero, quarterHeading, ones, zero, quarterHeading}, {{z, -z}}},
    };
    for (const auto& c : cases) {
        FakeItemScene scene;
        const HostItem item = scene.add();
        store(scene, item, c.params);
        const Mat4 local = itemLocalMatrix(scene.table(), item, 0.0);
        for (const auto& [point, image] : c.pointImages) {
            EXPECT_LE((transformPoint(local, point) - image).norm(), 1e-6) << c.what;
        }
        EXPECT_EQ(local.m[0][3], 0.0f) << c.what;
        EXPECT_EQ(local.m[3][3], 1.0f) << c.what;
    }
}

TEST(PivotRotationMatrix, IsThePivotRotationAlone) {
    RandomSource random(42);
    for (int i = 0; i < 1000; ++i) {
        FakeItemScene scene;
        const HostItem item = scene.add();
        const ItemParams p = randomParams(random);
        store(scene, item, p);
        const Mat4 pivot = pivotRotationMatrix(scene.table(), item, 0.0);
        ASSERT_LE(maxDifference(pivot, referencePivotRotation(p).transpose()), 1e-6) << "case " << i;
    }
}

// A chain of items, each the parent of the next; the last is the start of the walk.
struct RandomChain {
    std::vector<HostItem> items;  // top first
    std::vector<ItemParams> params;
};

RandomChain buildChain(FakeItemScene& scene, RandomSource& random, int depth) {
    RandomChain chain;
    HostItem parent = nullptr;
    for (int level = 0; level < depth; ++level) {
        parent = scene.add(parent);
        chain.items.push_back(parent);
        chain.params.push_back(randomParams(random));
        store(scene, parent, chain.params.back());
    }
    return chain;
}

// Column-vector world transform of the item at index from, up to (not including) index stop.
Eigen::Matrix4d referenceChain(const RandomChain& chain, int from, int stop) {
    Eigen::Matrix4d world = Eigen::Matrix4d::Identity();
    for (int level = from; level > stop; --level) {
        world = referenceLocal(chain.params[level]) * world;
    }
    return world;
}

TEST(ChainWorldMatrix, RandomHierarchiesMatchEigen) {
    RandomSource random(43);
    for (int i = 0; i < kRandomCases; ++i) {
        FakeItemScene scene;
        const int depth = random.integer(1, 5);
        RandomChain chain = buildChain(scene, random, depth);
        const int start = depth - 1;
        const HostItem startItem = chain.items[start];
        // A stop item that is an ancestor, the start itself, none, or an item outside the chain.
        const int stopChoice = random.integer(-2, start);
        HostItem stopItem = nullptr;
        int stopLevel = -1;
        if (stopChoice >= 0) {
            stopItem = chain.items[stopChoice];
            stopLevel = stopChoice;
        } else if (stopChoice == -2) {
            stopItem = scene.add();
        }
        const bool withPivot = random.integer(0, 1) == 1;
        Eigen::Matrix4d expected = referenceChain(chain, start, stopLevel);
        if (withPivot) {
            expected = expected * referencePivotRotation(chain.params[start]);
        }
        const Mat4 world = chainWorldMatrix(scene.table(), startItem, stopItem, 0.0,
                                            withPivot ? StartPivotRotation::included : StartPivotRotation::excluded);
        const double tolerance = 2e-6 * (1.0 + expected.cwiseAbs().maxCoeff()) * depth;
        ASSERT_LE(maxDifference(world, expected.transpose()), tolerance) << "case " << i;
    }
}

TEST(ChainWorldMatrix, TwoLevelsAndTheTrivialWalks) {
    RandomSource random(44);
    FakeItemScene scene;
    const RandomChain chain = buildChain(scene, random, 2);
    const HostItem top = chain.items[0];
    const HostItem child = chain.items[1];
    const auto* items = scene.table();

    EXPECT_EQ(maxDifference(chainWorldMatrix(items, top, nullptr, 0.0, StartPivotRotation::excluded),
                            itemLocalMatrix(items, top, 0.0)),
              0.0);
    EXPECT_EQ(maxDifference(chainWorldMatrix(items, child, child, 0.0, StartPivotRotation::excluded), identity()), 0.0);
    EXPECT_EQ(maxDifference(chainWorldMatrix(items, nullptr, nullptr, 0.0, StartPivotRotation::excluded), identity()),
              0.0);

    const Mat4 lc = itemLocalMatrix(items, child, 0.0);
    const Mat4 lp = itemLocalMatrix(items, top, 0.0);
    const Mat4 rp = pivotRotationMatrix(items, child, 0.0);
    EXPECT_EQ(
        maxDifference(chainWorldMatrix(items, child, nullptr, 0.0, StartPivotRotation::excluded), multiply(lc, lp)),
        0.0);
    EXPECT_EQ(maxDifference(chainWorldMatrix(items, child, nullptr, 0.0, StartPivotRotation::included),
                            multiply(rp, multiply(lc, lp))),
              0.0);
}

TEST(ItemTransforms, WithoutAnItemServiceNothingIsFilledAndThereAreNoParents) {
    const HostItem someItem = reinterpret_cast<HostItem>(static_cast<uintptr_t>(0x40));
    // Every parameter reads as zeros, the scale included.
    const float flat[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(maxDifference(itemLocalMatrix(nullptr, someItem, 0.0), matrixFromRows(flat)), 0.0);
    EXPECT_EQ(maxDifference(pivotRotationMatrix(nullptr, someItem, 0.0), identity()), 0.0);
    EXPECT_EQ(maxDifference(chainWorldMatrix(nullptr, someItem, nullptr, 0.0, StartPivotRotation::included),
                            matrixFromRows(flat)),
              0.0);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// a * b with multiply's sums, each begun at +0 and rounded to single once.
Mat4 generalProduct(const Mat4& a, const Mat4& b) {
    Mat4 product{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[i][k]) * b.m[k][j];
            product.m[i][j] = static_cast<float>(sum);
        }
    }
    return product;
}

// The entries of got whose bits differ from expected's (any NaN for a NaN); the first few of the
// test's differences, counting those reported before, each fail with the case and the entry.
int reportBitDifferences(const Mat4& got, const Mat4& expected, int n, int reportedBefore) {
    int differing = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float a = got.m[i][j];
            const float b = expected.m[i][j];
            const bool same = std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
            if (!same && reportedBefore + ++differing <= 5)
                ADD_FAILURE() << "case " << n << " entry " << i << j << ": " << a << " against " << b;
        }
    }
    return differing;
}

// The local matrix is built without the factors' fixed zeros and ones; it must keep the bits of
// the five general products P * S * R * Rp * T, each rounded to single, for every parameter: zero
// rotations of either sign, infinities, NaN and products beyond single precision among them.
TEST(ItemLocalMatrix, KeepsTheBitsOfTheFiveGeneralProducts) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> any(-4.0, 4.0);
    std::uniform_int_distribution<int> pick(0, 29);
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, 1.0, -1.0, kPi / 2, -kPi, inf, -inf, std::nan(""), 1e30, -3e38, 1e-41};
    auto value = [&] {
        const int p = pick(random);
        if (p < 12) return pick(random) < 3 ? edges[p] : 0.0;
        return p < 18 ? 0.0 : any(random);
    };
    // The general products, as multiply makes each of them.
    auto general = [](const Vec3d& r, const Vec3d& t, const Vec3d& s, const Vec3d& pv, const Vec3d& rp) {
        auto withRow3 = [](double x, double y, double z) {
            Mat4 m = identity();
            m.m[3][0] = static_cast<float>(x);
            m.m[3][1] = static_cast<float>(y);
            m.m[3][2] = static_cast<float>(z);
            return m;
        };
        Mat4 scaling = identity();
        scaling.m[0][0] = static_cast<float>(s.x);
        scaling.m[1][1] = static_cast<float>(s.y);
        scaling.m[2][2] = static_cast<float>(s.z);
        const Mat4 factors[5] = {withRow3(t.x, t.y, t.z), fromEuler(rp.x, rp.y, rp.z), fromEuler(r.x, r.y, r.z),
                                 scaling, withRow3(-pv.x, -pv.y, -pv.z)};
        Mat4 local = identity();
        for (const Mat4& factor : factors)
            local = generalProduct(factor, local);
        return local;
    };
    FakeItemScene scene;
    const HostItem item = scene.add();
    int differing = 0;
    for (int n = 0; n < 20000; ++n) {
        Vec3d p[5];
        for (Vec3d& v : p)
            v = Vec3d{value(), value(), value()};
        if (n % 2 == 0) p[2] = Vec3d{1.0, 1.0, 1.0};
        scene.set(item, HOST_PARAM_ROTATION, p[0].x, p[0].y, p[0].z);
        scene.set(item, HOST_PARAM_POSITION, p[1].x, p[1].y, p[1].z);
        scene.set(item, HOST_PARAM_SCALING, p[2].x, p[2].y, p[2].z);
        scene.set(item, HOST_PARAM_PIVOT, p[3].x, p[3].y, p[3].z);
        scene.set(item, HOST_PARAM_PIVOT_ROTATION, p[4].x, p[4].y, p[4].z);
        const Mat4 fast = itemLocalMatrix(scene.table(), item, 0.0);
        const Mat4 slow = general(p[0], p[1], p[2], p[3], p[4]);
        differing += reportBitDifferences(fast, slow, n, differing);
    }
    EXPECT_EQ(differing, 0);
}

// The chain takes its first local matrix as it is where that is the identity's product with it;
// it must keep the bits of identity * L1 (* L2) for every kind of local matrix: a rotation over a
// position, the sparse products (a -0 in row 3 among them), the general products, and parameters
// that are no numbers.
TEST(ChainWorldMatrix, KeepsTheBitsOfTheGeneralProducts) {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> any(-4.0, 4.0);
    std::uniform_int_distribution<int> pick(0, 29);
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, 1.0, -1.0, kPi / 2, -kPi, inf, -inf, std::nan(""), 1e30, -1e-30, 1e-41};
    auto value = [&] {
        const int p = pick(random);
        if (p < 12) return pick(random) < 3 ? edges[p] : 0.0;
        return p < 18 ? 0.0 : any(random);
    };
    const int codes[5] = {HOST_PARAM_ROTATION, HOST_PARAM_POSITION, HOST_PARAM_SCALING, HOST_PARAM_PIVOT,
                          HOST_PARAM_PIVOT_ROTATION};
    // A pivot of a subnormal float times a rotation entry of 1e-5 is a sum too small for a float:
    // -0 in the sparse matrix's row 3 for one of the signs (rotation, then pivot).
    const Vec3d tinyRow3[][2] = {
        {{1e-5, 0.0, 0.0}, {1e-41, 0.0, 0.0}},    {{-1e-5, 0.0, 0.0}, {1e-41, 0.0, 0.0}},
        {{0.0, 1e-5, 0.0}, {0.0, 1e-41, 0.0}},    {{0.0, -1e-5, 0.0}, {0.0, -1e-41, 0.0}},
        {{0.0, 0.0, 1e-5}, {1e-41, -1e-41, 0.0}}, {{0.0, 0.0, -1e-5}, {-1e-41, 1e-41, 0.0}},
    };
    const int designed = static_cast<int>(std::size(tinyRow3));
    FakeItemScene scene;
    const HostItem top = scene.add();
    const HostItem child = scene.add(top);
    int differing = 0;
    for (int n = 0; n < 20000; ++n) {
        for (const HostItem item : {top, child}) {
            for (int c = 0; c < 5; ++c) {
                Vec3d v{value(), value(), value()};
                // Mostly items of the common kinds: unit scale, no pivot, no pivot rotation.
                if (c == 2 && n % 4 != 3) v = Vec3d{1.0, 1.0, 1.0};
                if ((c == 3 || c == 4) && n % 4 < 2) v = Vec3d{};
                if (n < 2 * designed) {
                    const Vec3d* tiny = tinyRow3[n / 2];
                    v = c == 0 ? tiny[0] : c == 2 ? Vec3d{1.0, 1.0, 1.0} : c == 3 ? tiny[1] : Vec3d{};
                }
                scene.set(item, codes[c], v.x, v.y, v.z);
            }
        }
        const HostItem start = n % 2 == 0 ? top : child;
        Mat4 expected = generalProduct(identity(), itemLocalMatrix(scene.table(), start, 0.0));
        if (start == child) expected = generalProduct(expected, itemLocalMatrix(scene.table(), top, 0.0));
        const Mat4 world = chainWorldMatrix(scene.table(), start, nullptr, 0.0, StartPivotRotation::excluded);
        differing += reportBitDifferences(world, expected, n, differing);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace qm::test
