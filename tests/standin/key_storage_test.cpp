// The keys of an envelope as the scene keeps them: the order, ids, finds and values that a mix of
// additions at the end, near the last one and anywhere, removals and replacements leave, checked
// against a plain sorted list kept beside it; and the answers of an item's channels as their
// keys come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "standin/scene.h"

namespace {

using standin::EnvelopeId;
using standin::ItemId;
using standin::KeyData;
using standin::KeyId;
using standin::kNone;
using standin::Param;
using standin::Vec3;

struct ModelKey {
    double time;
    double value;
    KeyId id;
};

// The keys the scene should hold: sorted by time, found by a linear search.
class KeyModel {
public:
    void put(double time, double value, KeyId id) {
        auto at = std::find_if(keys.begin(), keys.end(), [&](const ModelKey& k) { return !(k.time < time); });
        if (at != keys.end() && at->time == time) {
            at->value = value;
            return;
        }
        keys.insert(at, ModelKey{time, value, id});
    }
    const ModelKey* at(double time) const {
        for (const ModelKey& k : keys) {
            if (k.time == time) return &k;
        }
        return nullptr;
    }
    std::vector<ModelKey> keys;
};

void expectSame(const standin::Scene& scene, EnvelopeId e, const KeyModel& model) {
    ASSERT_EQ(scene.keyCount(e), model.keys.size());
    KeyId walked = scene.nextKey(e, kNone);
    for (const ModelKey& k : model.keys) {
        ASSERT_EQ(walked, k.id);
        KeyData data;
        ASSERT_TRUE(scene.keyData(e, k.id, data));
        EXPECT_EQ(data.time, k.time);
        EXPECT_EQ(data.value, k.value);
        EXPECT_EQ(scene.findKey(e, k.time), k.id);
        walked = scene.nextKey(e, walked);
    }
    EXPECT_EQ(walked, kNone);
}

TEST(StandinKeyStorage, MixedChangesKeepTheKeysInOrder) {
    standin::Scene scene;
    const EnvelopeId e = scene.createEnvelope(scene.createGroup(kNone, "G"), "E");
    KeyModel model;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double end = 0.0;
    for (int step = 0; step < 3000; ++step) {
        const double pick = unit(random);
        double time = 0.0;
        if (pick < 0.4) {
            time = end += 0.5;  // after the last key, as a scene run adds them
        } else if (pick < 0.6 && !model.keys.empty()) {
            // Just after a key near the one added last: a second pass over the frames.
            const std::size_t near = model.keys.size() - 1 - std::min<std::size_t>(model.keys.size() - 1, 3);
            time = model.keys[near].time + 1e-3 * unit(random);
        } else if (pick < 0.8) {
            time = std::floor(unit(random) * 4000.0) * 0.25;  // anywhere, often on a key
        } else if (!model.keys.empty()) {
            const std::size_t victim = static_cast<std::size_t>(unit(random) * model.keys.size());
            ASSERT_TRUE(scene.destroyKey(e, model.keys[victim].id));
            EXPECT_EQ(scene.findKey(e, model.keys[victim].time), kNone);
            model.keys.erase(model.keys.begin() + static_cast<std::ptrdiff_t>(victim));
            continue;
        }
        const double value = unit(random);
        const ModelKey* existing = model.at(time);
        const KeyId id = scene.createKey(e, time, value);
        ASSERT_NE(id, kNone);
        if (existing != nullptr) {
            EXPECT_EQ(id, existing->id);  // a key at that time keeps its id
        }
        model.put(time, value, id);
        if (step % 250 == 0) expectSame(scene, e, model);
    }
    expectSame(scene, e, model);
    // At a key the envelope is the key's value.
    for (std::size_t i = 0; i < model.keys.size(); ++i) {
        EXPECT_EQ(scene.envelopeValue(e, model.keys[i].time), model.keys[i].value);
    }
}

TEST(StandinKeyStorage, AnswersDoNotDependOnTheOrderOfTheQuestions) {
    // The scene remembers where it found its last answer; asked in another order, or fresh, it
    // must give the same bits.
    std::vector<KeyData> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back({i * 0.1, std::sin(i * 0.7), static_cast<standin::KeyShape>(i % 3), 0.1 * (i % 5), -0.2, 0.3});
    std::vector<double> times;
    for (int i = -5; i < 2100; ++i)
        times.push_back(i * 0.0097);
    std::vector<double> shuffled = times;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::reverse(times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    standin::Scene scene;
    const EnvelopeId e = scene.createEnvelope(scene.createGroup(kNone, "G"), "E");
    scene.setKeys(e, keys);
    for (const std::vector<double>* order : {&times, &shuffled}) {
        for (const double t : *order) {
            standin::Scene fresh;
            const EnvelopeId f = fresh.createEnvelope(fresh.createGroup(kNone, "G"), "E");
            fresh.setKeys(f, keys);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(scene.envelopeValue(e, t)),
                      std::bit_cast<std::uint64_t>(fresh.envelopeValue(f, t)))
                << "at " << t;
        }
    }
}

// An envelope of no key or one is answered without its keys: the answer must follow every change.
TEST(StandinKeyStorage, AnEnvelopeOfOneKeyFollowsEveryChange) {
    standin::Scene scene;
    const ItemId item = scene.createItem(standin::ItemKind::Object, "I");
    const EnvelopeId scaleY = scene.paramEnvelope(item, Param::Scale, 1);
    const EnvelopeId e = scene.createEnvelope(scene.createGroup(kNone, "G"), "E");
    for (const auto& [env, def] : {std::pair{scaleY, 1.0}, std::pair{e, 0.0}}) {
        EXPECT_EQ(scene.envelopeValue(env, 3.0), def);
        const KeyId first = scene.createKey(env, 1.0, 4.0);
        EXPECT_EQ(scene.envelopeValue(env, -7.0), 4.0);
        ASSERT_TRUE(scene.setKeyValue(env, first, 5.0));
        EXPECT_EQ(scene.envelopeValue(env, 9.0), 5.0);
        EXPECT_EQ(scene.createKey(env, 1.0, 6.0), first);
        EXPECT_EQ(scene.envelopeValue(env, std::nan("")), 6.0);
        const KeyId second = scene.createKey(env, 2.0, 8.0);
        ASSERT_TRUE(scene.setKeyValue(env, second, 9.0));
        ASSERT_TRUE(scene.destroyKey(env, first));
        EXPECT_EQ(scene.envelopeValue(env, 0.0), 9.0);
        ASSERT_TRUE(scene.destroyKey(env, second));
        EXPECT_EQ(scene.envelopeValue(env, 0.0), def);
        EXPECT_EQ(scene.defaultValue(env), def);
        ASSERT_TRUE(scene.setKeys(env, {{0.0, 2.0}, {1.0, 3.0}}));
        ASSERT_TRUE(scene.setKeys(env, {{0.5, 7.0}}));
        EXPECT_EQ(scene.envelopeValue(env, 0.0), 7.0);
    }
    EXPECT_EQ(scene.keyedParam(item, Param::Scale, 0.0), (Vec3{1.0, 7.0, 1.0}));
}

TEST(StandinKeyStorage, KeysGivenOutOfOrderAreSortedAndTheLastAtATimeCounts) {
    standin::Scene scene;
    const EnvelopeId e = scene.createEnvelope(scene.createGroup(kNone, "G"), "E");
    ASSERT_TRUE(scene.setKeys(e, {{3.0, 30.0}, {1.0, 10.0}, {-0.0, 5.0}, {2.0, 20.0}, {1.0, 11.0}, {0.0, 6.0}}));
    const std::vector<KeyData> held = scene.keys(e);
    ASSERT_EQ(held.size(), 4u);
    const double times[] = {0.0, 1.0, 2.0, 3.0};
    const double values[] = {6.0, 11.0, 20.0, 30.0};
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].time, times[i]);
        EXPECT_EQ(held[i].value, values[i]);
    }
    // The key at zero keeps the time it was made with, -0, and +0 finds it.
    EXPECT_TRUE(std::signbit(held[0].time));
    EXPECT_NE(scene.findKey(e, 0.0), kNone);
    EXPECT_EQ(scene.findKey(e, std::nan("")), kNone);
}

TEST(StandinKeyStorage, ItemChannelsAnswerTheirDefaultOnceTheirKeysAreGone) {
    standin::Scene scene;
    const ItemId item = scene.createItem(standin::ItemKind::Object, "I");
    ASSERT_TRUE(scene.setParam(item, Param::Scale, Vec3{2.0, 3.0, 4.0}, 1.0));
    ASSERT_TRUE(scene.setParam(item, Param::Position, Vec3{5.0, 6.0, 7.0}, 1.0));
    EXPECT_EQ(scene.keyedParam(item, Param::Scale, 0.0), (Vec3{2.0, 3.0, 4.0}));
    const EnvelopeId scaleX = scene.paramEnvelope(item, Param::Scale, 0);
    ASSERT_TRUE(scene.destroyKey(scaleX, scene.findKey(scaleX, 1.0)));
    ASSERT_TRUE(scene.setKeys(scene.paramEnvelope(item, Param::Position, 1), {}));
    Vec3 all[standin::kParamCount];
    ASSERT_TRUE(scene.keyedParams(item, 0.0, all));
    EXPECT_EQ(all[static_cast<int>(Param::Scale)], (Vec3{1.0, 3.0, 4.0}));
    EXPECT_EQ(all[static_cast<int>(Param::Position)], (Vec3{5.0, 0.0, 7.0}));
    // Keys again: the channel follows them.
    ASSERT_NE(scene.createKey(scaleX, 0.5, 8.0), kNone);
    EXPECT_EQ(scene.keyedParam(item, Param::Scale, 0.0).x, 8.0);
    // A driven channel follows its source whether or not it has keys of its own.
    standin::Driver driver;
    driver.source = standin::ChannelPath{"I", {}, "Scale.Y"};
    driver.offset = 1.0;
    ASSERT_TRUE(scene.setDriver(item, Param::Rotation, 2, driver));
    EXPECT_EQ(scene.keyedParam(item, Param::Rotation, 0.0).z, 4.0);
}

}  // namespace
