// Envelope keys and their evaluation, checked against hand-worked Hermite values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "standin/scene.h"

namespace {

using standin::EnvelopeId;
using standin::KeyData;
using standin::KeyId;
using standin::KeyShape;
using standin::kNone;

class StandinEnvelopeTest : public testing::Test {
protected:
    EnvelopeId fresh(const std::vector<KeyData>& keys = {}) {
        const EnvelopeId e = scene.createEnvelope(group, "E");
        scene.setKeys(e, keys);
        return e;
    }
    standin::Scene scene;
    standin::GroupId group = scene.createGroup(kNone, "G");
};

KeyData key(double t, double v, KeyShape shape = KeyShape::Tcb, double tension = 0, double continuity = 0,
            double bias = 0) {
    return {t, v, shape, tension, continuity, bias};
}

struct CurveCase {
    const char* what;
    std::vector<KeyData> keys;
    double time;
    double expected;  // worked by hand from the Hermite basis and the key slopes
};

TEST_F(StandinEnvelopeTest, EvaluatesHandWorkedCurves) {
    const std::vector<CurveCase> cases = {
        {"linear inside", {key(0, 0), key(2, 4, KeyShape::Linear)}, 0.5, 1.0},
        {"linear late", {key(0, 0), key(2, 4, KeyShape::Linear)}, 1.5, 3.0},
        {"before the first key", {key(1, 3), key(2, 4)}, -10.0, 3.0},
        {"after the last key", {key(1, 3), key(2, 4)}, 99.0, 4.0},
        {"at a key", {key(0, 0), key(1, 7), key(2, 0)}, 1.0, 7.0},
        {"one key", {key(5, -2)}, 0.0, -2.0},
        // Two smooth keys: both end slopes are the secant, so the curve is the straight line.
        {"two smooth keys", {key(0, 1), key(4, 3)}, 1.0, 1.5},
        // Peak 0,1,0: slope 1 at the first key, 0 at the middle: h10/8 + h01/2 = 0.625.
        {"catmull-rom rise", {key(0, 0), key(1, 1), key(2, 0)}, 0.5, 0.625},
        {"catmull-rom fall", {key(0, 0), key(1, 1), key(2, 0)}, 1.5, 0.625},
        // Uneven spacing: slope at the middle key is (0 - 0) / 3, span length 2, end slope -1/2.
        {"uneven spacing", {key(0, 0), key(1, 1), key(3, 0)}, 2.0, 0.625},
        {"collinear keys", {key(0, 0), key(1, 1), key(2, 2)}, 0.5, 0.5},
        {"tension flattens", {key(0, 0), key(1, 1, KeyShape::Tcb, 1.0), key(2, 2)}, 0.5, 0.625},
        // Bias 1 takes the slope from the incoming side only: slope 1 leaving the middle key.
        {"bias", {key(0, 0), key(1, 1, KeyShape::Tcb, 0, 0, 1.0), key(2, 0)}, 1.5, 0.75},
        // Continuity 1: arriving slope -1 at the middle key of 0,1,0.
        {"continuity", {key(0, 0), key(1, 1, KeyShape::Tcb, 0, 1.0), key(2, 0)}, 0.5, 0.75},
        {"stepped holds", {key(0, 1), key(1, 5, KeyShape::Stepped)}, 0.99, 1.0},
        {"stepped lands", {key(0, 1), key(1, 5, KeyShape::Stepped)}, 1.0, 5.0},
    };
    for (const CurveCase& c : cases) {
        EXPECT_NEAR(scene.envelopeValue(fresh(c.keys), c.time), c.expected, 1e-12) << c.what;
    }
}

TEST_F(StandinEnvelopeTest, DefaultsWithoutKeys) {
    EXPECT_EQ(scene.envelopeValue(fresh(), 3.0), 0.0);
    const standin::ItemId item = scene.createItem(standin::ItemKind::Object, "I");
    EXPECT_EQ(scene.envelopeValue(scene.paramEnvelope(item, standin::Param::Scale, 2), 1.0), 1.0);
    EXPECT_EQ(scene.envelopeValue(kNone, 1.0), 0.0);
    EXPECT_EQ(scene.envelopeValue(12345, 1.0), 0.0);
}

TEST_F(StandinEnvelopeTest, FindCreateSetAndDestroyKeys) {
    const EnvelopeId e = fresh();
    const KeyId k2 = scene.createKey(e, 2.0, 20.0);
    const KeyId k1 = scene.createKey(e, 1.0, 10.0);
    ASSERT_NE(k1, kNone);
    EXPECT_EQ(scene.findKey(e, 1.0), k1);
    EXPECT_EQ(scene.findKey(e, std::nextafter(1.0, 2.0)), kNone);  // exact time only
    // A key at a taken time replaces the value and keeps the key.
    EXPECT_EQ(scene.createKey(e, 2.0, 25.0), k2);
    EXPECT_EQ(scene.keyCount(e), 2u);
    EXPECT_EQ(scene.nextKey(e, kNone), k1);
    EXPECT_EQ(scene.nextKey(e, k1), k2);
    EXPECT_EQ(scene.nextKey(e, k2), kNone);
    ASSERT_TRUE(scene.setKeyValue(e, k1, 0.30000001192092896));
    KeyData d;
    ASSERT_TRUE(scene.keyData(e, k1, d));
    EXPECT_EQ(d.value, 0.30000001192092896);
    EXPECT_EQ(d.time, 1.0);
    // A key is only known through its own envelope.
    const EnvelopeId other = fresh();
    EXPECT_FALSE(scene.setKeyValue(other, k1, 1.0));
    EXPECT_FALSE(scene.keyData(other, k1, d));
    ASSERT_TRUE(scene.destroyKey(e, k1));
    EXPECT_FALSE(scene.destroyKey(e, k1));
    EXPECT_FALSE(scene.setKeyValue(e, k1, 1.0));
    EXPECT_EQ(scene.nextKey(e, k1), kNone);
    EXPECT_EQ(scene.createKey(e, std::numeric_limits<double>::quiet_NaN(), 1.0), kNone);
    EXPECT_EQ(scene.createKey(e, std::numeric_limits<double>::infinity(), 1.0), kNone);
    EXPECT_EQ(scene.createKey(kNone, 0.0, 1.0), kNone);
    // Replacing all keys leaves the old ids stale.
    ASSERT_TRUE(scene.setKeys(e, {key(0, 1)}));
    EXPECT_FALSE(scene.keyData(e, k2, d));
    EXPECT_EQ(scene.keyCount(e), 1u);
    // Destroying the envelope leaves its keys unknown.
    const KeyId last = scene.findKey(e, 0.0);
    ASSERT_TRUE(scene.destroyEnvelope(e));
    EXPECT_FALSE(scene.keyData(e, last, d));
    EXPECT_EQ(scene.findKey(e, 0.0), kNone);
}

TEST_F(StandinEnvelopeTest, ManyKeysInAnyOrder) {
    constexpr int kCount = 100000;
    std::vector<int> order(kCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const EnvelopeId e = fresh();
    std::vector<KeyId> ids(kCount);
    for (const int i : order) {
        KeyData k = key(i * 0.5, std::sin(i), KeyShape::Linear);
        ids[static_cast<std::size_t>(i)] = scene.createKey(e, k);
    }
    ASSERT_EQ(scene.keyCount(e), static_cast<std::size_t>(kCount));
    // Keys come out sorted by time whatever order they went in.
    KeyId k = scene.nextKey(e, kNone);
    for (int i = 0; i < kCount; ++i, k = scene.nextKey(e, k))
        ASSERT_EQ(k, ids[static_cast<std::size_t>(i)]);
    for (int i = 0; i + 1 < kCount; i += 997) {
        EXPECT_EQ(scene.findKey(e, i * 0.5), ids[static_cast<std::size_t>(i)]);
        EXPECT_DOUBLE_EQ(scene.envelopeValue(e, i * 0.5), std::sin(i));
        EXPECT_NEAR(scene.envelopeValue(e, i * 0.5 + 0.25), (std::sin(i) + std::sin(i + 1)) / 2, 1e-12);
    }
}

}  // namespace
