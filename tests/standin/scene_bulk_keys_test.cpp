// A whole list of keys given at once (Scene::setKeys, and so every scene file read) leaves the
// scene answering every question about its keys as the same keys added one at a time do; and a
// file's keys come out with the file's own values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "standin/scene.h"
#include "standin/scene_file.h"

namespace {

using standin::EnvelopeId;
using standin::ItemId;
using standin::ItemKind;
using standin::KeyData;
using standin::KeyId;
using standin::KeyShape;
using standin::kNone;
using standin::Param;
using standin::Scene;
using standin::Vec3;

KeyData key(double time, double value, KeyShape shape = KeyShape::Tcb, double tension = 0.0) {
    KeyData k;
    k.time = time;
    k.value = value;
    k.shape = shape;
    k.tension = tension;
    return k;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void expectSameKey(const KeyData& a, const KeyData& b) {
    EXPECT_TRUE(sameBits(a.time, b.time)) << a.time << " vs " << b.time;
    EXPECT_TRUE(sameBits(a.value, b.value)) << a.value << " vs " << b.value;
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_TRUE(sameBits(a.tension, b.tension));
    EXPECT_TRUE(sameBits(a.continuity, b.continuity));
    EXPECT_TRUE(sameBits(a.bias, b.bias));
}

// Times at, between, before and after the keys, and NaN, visited forwards, backwards and back
// and forth, so that what each scene keeps of the last answer is put to the test.
std::vector<double> probeTimes(const std::vector<KeyData>& keys) {
    std::vector<double> times = {-1e9, 1e9, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
    for (const KeyData& k : keys) {
        for (const double d : {-0.5, -1e-9, 0.0, 1e-9, 0.25, 0.5})
            times.push_back(k.time + d);
    }
    std::vector<double> visits = times;
    visits.insert(visits.end(), times.rbegin(), times.rend());
    for (std::size_t i = 0; i < times.size(); ++i)
        visits.push_back(times[(i * 7) % times.size()]);
    return visits;
}

// Every answer about envelope `ea` of `a` and `eb` of `b`, with their ids when `sameIds`.
void expectSameAnswers(const Scene& a, EnvelopeId ea, const Scene& b, EnvelopeId eb, const std::vector<KeyData>& given,
                       bool sameIds) {
    ASSERT_EQ(a.keyCount(ea), b.keyCount(eb));
    const std::vector<KeyData> keysA = a.keys(ea), keysB = b.keys(eb);
    ASSERT_EQ(keysA.size(), keysB.size());
    for (std::size_t i = 0; i < keysA.size(); ++i)
        expectSameKey(keysA[i], keysB[i]);
    KeyId walkA = a.nextKey(ea, kNone), walkB = b.nextKey(eb, kNone);
    for (std::size_t i = 0; i < keysA.size(); ++i) {
        ASSERT_NE(walkA, kNone);
        ASSERT_NE(walkB, kNone);
        if (sameIds) {
            EXPECT_EQ(walkA, walkB);
        }
        EXPECT_EQ(a.findKey(ea, keysA[i].time), walkA);
        EXPECT_EQ(b.findKey(eb, keysB[i].time), walkB);
        KeyData dataA, dataB;
        ASSERT_TRUE(a.keyData(ea, walkA, dataA));
        ASSERT_TRUE(b.keyData(eb, walkB, dataB));
        expectSameKey(dataA, dataB);
        walkA = a.nextKey(ea, walkA);
        walkB = b.nextKey(eb, walkB);
    }
    EXPECT_EQ(walkA, kNone);
    EXPECT_EQ(walkB, kNone);
    for (const double t : probeTimes(given)) {
        EXPECT_TRUE(sameBits(a.envelopeValue(ea, t), b.envelopeValue(eb, t))) << "at " << t;
        EXPECT_EQ(a.findKey(ea, t) == kNone, b.findKey(eb, t) == kNone) << "at " << t;
    }
}

// One item with the keys on Position.X and a driver on Position.Y that reads it, made at once
// (setKeys) in one scene and key by key in the other, in time order as a caller adding keys
// would; the item's channels are then compared frame by frame.
struct Pair {
    Scene whole, oneByOne;
    ItemId itemWhole = kNone, itemOneByOne = kNone;
    EnvelopeId envWhole = kNone, envOneByOne = kNone;
};

void build(Scene& scene, ItemId& item, EnvelopeId& env) {
    // An item before it without keys, and one after it: ids and state are per item.
    scene.createItem(ItemKind::Object, "still");
    item = scene.createItem(ItemKind::Object, "moving");
    scene.createItem(ItemKind::Light, "after");
    env = scene.paramEnvelope(item, Param::Position, 0);
    standin::Driver driver;
    driver.source.item = "moving";
    driver.source.channel = "Position.X";
    driver.factor = 2.0;
    driver.offset = 1.0;
    ASSERT_TRUE(scene.setDriver(item, Param::Position, 1, driver));
}

void expectItemsAgree(const Pair& p, const std::vector<KeyData>& given) {
    for (const double t : probeTimes(given)) {
        for (ItemId offset = 0; offset < 3; ++offset) {
            Vec3 a[standin::kParamCount], b[standin::kParamCount];
            const bool okA = p.whole.keyedParams(p.itemWhole - 1 + offset, t, a);
            const bool okB = p.oneByOne.keyedParams(p.itemOneByOne - 1 + offset, t, b);
            ASSERT_EQ(okA, okB);
            for (int param = 0; param < standin::kParamCount; ++param) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_TRUE(sameBits(a[param][c], b[param][c])) << "at " << t << ", param " << param << "." << c;
            }
            EXPECT_EQ(p.whole.hasAnimatedChannels(p.itemWhole - 1 + offset),
                      p.oneByOne.hasAnimatedChannels(p.itemOneByOne - 1 + offset));
        }
    }
}

TEST(SceneBulkKeys, AnswersAsKeysAddedOneByOne) {
    struct Case {
        const char* what;
        std::vector<KeyData> keys;
        bool inOrder;  // strictly growing times: the same ids as well
    };
    const std::vector<Case> cases = {
        {"none", {}, true},
        {"one key (held at every time)", {key(3, 7.5)}, true},
        {"two", {key(0, 1), key(10, 3)}, true},
        {"many of every shape, some weighted",
         {key(-2, 0.5), key(0, 1, KeyShape::Linear), key(0.5, -4, KeyShape::Stepped), key(1, 2, KeyShape::Tcb, 0.5),
          key(4, 2), key(9, 1e300, KeyShape::Linear), key(12, -0.0)},
         true},
        {"-0 before +0 (one time)", {key(-0.0, 1), key(0.0, 2), key(1, 3)}, false},
        {"duplicate times: the last counts", {key(0, 1), key(1, 2), key(1, 5, KeyShape::Linear), key(2, 3)}, false},
        {"out of order", {key(5, 1), key(1, 2), key(3, 3), key(0, 4)}, false},
        {"out of order with a duplicate", {key(2, 1), key(0, 2), key(2, 9), key(1, 3)}, false},
        {"a NaN value", {key(0, std::numeric_limits<double>::quiet_NaN()), key(1, 2)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        build(p.whole, p.itemWhole, p.envWhole);
        build(p.oneByOne, p.itemOneByOne, p.envOneByOne);
        // Keys there before are replaced.
        ASSERT_NE(p.whole.createKey(p.envWhole, 100.0, 1.0), kNone);
        ASSERT_TRUE(p.whole.setKeys(p.envWhole, c.keys));
        // The key made and dropped above took an id.
        ASSERT_TRUE(p.oneByOne.setKeys(p.envOneByOne, {key(100.0, 1.0)}));
        ASSERT_TRUE(p.oneByOne.setKeys(p.envOneByOne, {}));
        std::vector<KeyData> ordered = c.keys;
        if (!c.inOrder)
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const KeyData& a, const KeyData& b) { return a.time < b.time; });
        for (const KeyData& k : ordered)
            ASSERT_NE(p.oneByOne.createKey(p.envOneByOne, k), kNone);
        expectSameAnswers(p.whole, p.envWhole, p.oneByOne, p.envOneByOne, c.keys, c.inOrder);
        expectItemsAgree(p, c.keys);
        // And the keys change alike afterwards: one added at the end, one in the middle.
        for (Scene* s : {&p.whole, &p.oneByOne}) {
            const EnvelopeId e = s == &p.whole ? p.envWhole : p.envOneByOne;
            ASSERT_NE(s->createKey(e, 50.0, 2.0), kNone);
            ASSERT_NE(s->createKey(e, 0.75, -1.0), kNone);
        }
        expectSameAnswers(p.whole, p.envWhole, p.oneByOne, p.envOneByOne, c.keys, c.inOrder);
        expectItemsAgree(p, c.keys);
    }
}

TEST(SceneBulkKeys, RefusesAnInvalidListAndKeepsTheKeysBefore) {
    Scene scene;
    const ItemId item = scene.createItem(ItemKind::Object, "A");
    const EnvelopeId env = scene.paramEnvelope(item, Param::Rotation, 2);
    ASSERT_TRUE(scene.setKeys(env, {key(0, 1), key(1, 2)}));
    const KeyId first = scene.findKey(env, 0);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(scene.setKeys(env, {key(0, 5), key(bad, 6)}));
        EXPECT_FALSE(scene.setKeys(env, {key(0, 5), key(1, 6, KeyShape::Tcb, 2.0)}));
    }
    EXPECT_EQ(scene.keyCount(env), 2u);
    EXPECT_EQ(scene.findKey(env, 0), first);
    EXPECT_EQ(scene.envelopeValue(env, 1), 2.0);
}

// Values worked by hand from the file: a linear span halfway is the mean of its keys, a stepped
// span holds the key before, a single key holds everywhere, a driver is offset + factor * source.
TEST(SceneBulkKeys, AFileReadsWithItsOwnValues) {
    const std::string text = R"({"format": "quellomark-scene", "version": 2, "items": [
        {"kind": "object", "name": "bare"},
        {"kind": "object", "name": "A", "motion": {
            "Position.X": [[0, 1.5], [2, 2.5], [6, -4]],
            "Rotation.B": [[3, 0.25]],
            "Scale.Z": [{"time": 0, "value": 2}, {"time": 4, "value": 6, "shape": "linear"},
                        {"time": 5, "value": 9, "shape": "stepped"}]},
         "drivers": {"Position.Z": {"item": "A", "channel": "Position.X", "offset": 10, "factor": -2}},
         "envelopes": [{"name": "extra", "keys": [[1, 100], [2, 200]]}]}
    ]})";
    for (const standin::SceneParser parser : {standin::SceneParser::Fastest, standin::SceneParser::General}) {
        standin::SceneDocument doc;
        std::string error;
        ASSERT_TRUE(standin::parseScene(text, doc, error, parser)) << error;
        const Scene& scene = doc.scene;
        const ItemId bare = scene.findItem("bare");
        const ItemId a = scene.findItem("A");
        ASSERT_NE(a, kNone);
        EXPECT_FALSE(scene.hasAnimatedChannels(bare));

        const EnvelopeId px = scene.paramEnvelope(a, Param::Position, 0);
        const std::vector<KeyData> keys = scene.keys(px);
        ASSERT_EQ(keys.size(), 3u);
        const double times[] = {0, 2, 6}, values[] = {1.5, 2.5, -4};
        KeyId walked = scene.nextKey(px, kNone);
        KeyId previous = kNone;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(keys[i].time, times[i]);
            EXPECT_EQ(keys[i].value, values[i]);
            EXPECT_EQ(scene.findKey(px, times[i]), walked);
            EXPECT_GT(walked, previous == kNone ? 0u : previous);  // ids grow with the times
            previous = walked;
            walked = scene.nextKey(px, walked);
            EXPECT_EQ(scene.envelopeValue(px, times[i]), values[i]);
        }
        EXPECT_EQ(scene.envelopeValue(px, -1), 1.5);
        EXPECT_EQ(scene.envelopeValue(px, 7), -4);

        Vec3 params[standin::kParamCount];
        ASSERT_TRUE(scene.keyedParams(a, 2, params));
        EXPECT_EQ(params[static_cast<int>(Param::Rotation)][2], 0.25);
        EXPECT_EQ(params[static_cast<int>(Param::Rotation)][0], 0.0);
        EXPECT_EQ(params[static_cast<int>(Param::Scale)][0], 1.0);
        EXPECT_EQ(params[static_cast<int>(Param::Scale)][2], 4.0);  // halfway from 2 to 6, linear
        EXPECT_EQ(params[static_cast<int>(Param::Position)][2], 10.0 - 2.0 * 2.5);
        ASSERT_TRUE(scene.keyedParams(a, 4.5, params));
        EXPECT_EQ(params[static_cast<int>(Param::Scale)][2], 6.0);  // stepped: the key before
        ASSERT_TRUE(scene.keyedParams(a, 100, params));
        EXPECT_EQ(params[static_cast<int>(Param::Position)][2], 10.0 - 2.0 * -4.0);
        EXPECT_EQ(params[static_cast<int>(Param::Rotation)][2], 0.25);

        const EnvelopeId extra = scene.findEnvelope(scene.itemGroup(a), "extra");
        ASSERT_NE(extra, kNone);
        EXPECT_EQ(scene.envelopeValue(extra, 1), 100.0);
        EXPECT_EQ(scene.envelopeValue(extra, 2), 200.0);
        EXPECT_EQ(scene.keyCount(extra), 2u);
    }
}

}  // namespace
