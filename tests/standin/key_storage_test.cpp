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

#include "standin/envelope_curve.h"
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

// An envelope of the given kind, the only one of its scene: a channel of an item's (whose answers
// the scene keeps where they were found last) or one in a group of its own.
EnvelopeId makeEnvelope(standin::Scene& scene, bool itemChannel) {
    if (itemChannel) return scene.paramEnvelope(scene.createItem(standin::ItemKind::Object, "I"), Param::Rotation, 1);
    return scene.createEnvelope(scene.createGroup(kNone, "G"), "E");
}

std::uint64_t freshValueBits(const std::vector<KeyData>& keys, bool itemChannel, double time) {
    standin::Scene fresh;
    const EnvelopeId f = makeEnvelope(fresh, itemChannel);
    fresh.setKeys(f, keys);
    return std::bit_cast<std::uint64_t>(fresh.envelopeValue(f, time));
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
    // Ends and keys exactly, both zeros, the infinities.
    for (const double t : {-0.0, 0.0, 0.1, 19.9, 20.0, -HUGE_VAL, HUGE_VAL, 5.0, 5.0, 5.05})
        times.push_back(t);
    std::vector<double> shuffled = times;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::reverse(times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    for (const bool itemChannel : {false, true}) {
        standin::Scene scene;
        const EnvelopeId e = makeEnvelope(scene, itemChannel);
        scene.setKeys(e, keys);
        // Beyond the keys, to the infinities, the curve holds the end keys' values; asked twice,
        // the second answer comes from what the first left.
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(scene.envelopeValue(e, HUGE_VAL), keys.back().value);
            EXPECT_EQ(scene.envelopeValue(e, 1e300), keys.back().value);
            EXPECT_EQ(scene.envelopeValue(e, -HUGE_VAL), keys.front().value);
            EXPECT_EQ(scene.envelopeValue(e, keys.front().time), keys.front().value);
        }
        for (const std::vector<double>* order : {&times, &shuffled}) {
            for (const double t : *order) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(scene.envelopeValue(e, t)), freshValueBits(keys, itemChannel, t))
                    << "at " << t << (itemChannel ? " of an item's channel" : "");
            }
        }
    }
}

// After an answer between two keys, every change of the keys that shapes that part of the curve
// (the two keys, their neighbours, whose differences give the slopes, and a key put in between)
// shows in the next answer there.
TEST(StandinKeyStorage, AnItemChannelFollowsEveryChangeOfTheKeysAboutItsLastAnswer) {
    const std::vector<KeyData> keys = {{0.0, 1.0}, {1.0, 3.0}, {2.0, -2.0}, {3.0, 0.5}, {4.0, 4.0}};
    struct Change {
        const char* name;
        // Changes the scene's keys (k: the ids in time order) and the list they should then be.
        void (*apply)(standin::Scene&, EnvelopeId, const std::vector<KeyId>&, std::vector<KeyData>&);
    };
    const Change changes[] = {
        {"value of the span's first key",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>& k, std::vector<KeyData>& l) {
             ASSERT_TRUE(s.setKeyValue(e, k[2], 7.0));
             l[2].value = 7.0;
         }},
        {"value of the key before the span",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>& k, std::vector<KeyData>& l) {
             ASSERT_TRUE(s.setKeyValue(e, k[1], -4.0));
             l[1].value = -4.0;
         }},
        {"value of the key after the span, by a key made at its time",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>&, std::vector<KeyData>& l) {
             ASSERT_NE(s.createKey(e, 4.0, 9.0), kNone);
             l[4].value = 9.0;
         }},
        {"shape of the span's second key",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>& k, std::vector<KeyData>& l) {
             ASSERT_TRUE(s.setKeyShape(e, k[3], standin::KeyShape::Linear, 0.0, 0.0, 0.0));
             l[3].shape = standin::KeyShape::Linear;
         }},
        {"tension of the span's first key",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>& k, std::vector<KeyData>& l) {
             ASSERT_TRUE(s.setKeyShape(e, k[2], standin::KeyShape::Tcb, 0.5, -0.3, 0.2));
             l[2].tension = 0.5;
             l[2].continuity = -0.3;
             l[2].bias = 0.2;
         }},
        {"a key in the span",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>&, std::vector<KeyData>& l) {
             ASSERT_NE(s.createKey(e, 2.25, 6.0), kNone);
             l.insert(l.begin() + 3, KeyData{2.25, 6.0});
         }},
        {"the span's second key gone",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>& k, std::vector<KeyData>& l) {
             ASSERT_TRUE(s.destroyKey(e, k[3]));
             l.erase(l.begin() + 3);
         }},
        {"the key before the span gone",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>& k, std::vector<KeyData>& l) {
             ASSERT_TRUE(s.destroyKey(e, k[1]));
             l.erase(l.begin() + 1);
         }},
        {"all keys replaced",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>&, std::vector<KeyData>& l) {
             l = {{2.0, 5.0}, {2.8, -1.0}};
             ASSERT_TRUE(s.setKeys(e, l));
         }},
        {"one key left",
         [](standin::Scene& s, EnvelopeId e, const std::vector<KeyId>&, std::vector<KeyData>& l) {
             l = {{2.5, 8.0}};
             ASSERT_TRUE(s.setKeys(e, l));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        standin::Scene scene;
        const EnvelopeId e = makeEnvelope(scene, true);
        ASSERT_TRUE(scene.setKeys(e, keys));
        std::vector<KeyId> ids;
        for (KeyId k = scene.nextKey(e, kNone); k != kNone; k = scene.nextKey(e, k))
            ids.push_back(k);
        // Answers between keys 2 and 3, before the first and after the last: each is kept.
        for (const double t : {2.5, -1.0, 6.0, 2.4})
            scene.envelopeValue(e, t);
        std::vector<KeyData> expected = keys;
        change.apply(scene, e, ids, expected);
        for (const double t : {2.4, 2.1, 2.0, 2.9, -1.0, 6.0}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(scene.envelopeValue(e, t)), freshValueBits(expected, true, t))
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
        // The envelope's value, and for the item's channel the item's answer, which takes another
        // way to the same value.
        const auto value = [&, env = env](double t) {
            const double v = scene.envelopeValue(env, t);
            if (env == scaleY) {
                EXPECT_EQ(scene.keyedParam(item, Param::Scale, t).y, v) << "at " << t;
            }
            return v;
        };
        EXPECT_EQ(value(3.0), def);
        const KeyId first = scene.createKey(env, 1.0, 4.0);
        EXPECT_EQ(value(-7.0), 4.0);
        ASSERT_TRUE(scene.setKeyValue(env, first, 5.0));
        EXPECT_EQ(value(9.0), 5.0);
        EXPECT_EQ(scene.createKey(env, 1.0, 6.0), first);
        EXPECT_EQ(value(std::nan("")), 6.0);
        const KeyId second = scene.createKey(env, 2.0, 8.0);
        EXPECT_EQ(value(1.0), 6.0);
        ASSERT_TRUE(scene.setKeyValue(env, second, 9.0));
        EXPECT_EQ(value(2.5), 9.0);
        ASSERT_TRUE(scene.destroyKey(env, first));
        EXPECT_EQ(value(0.0), 9.0);
        ASSERT_TRUE(scene.setKeyValue(env, second, 10.0));
        EXPECT_EQ(value(0.0), 10.0);
        ASSERT_TRUE(scene.destroyKey(env, second));
        EXPECT_EQ(value(0.0), def);
        EXPECT_EQ(scene.defaultValue(env), def);
        ASSERT_TRUE(scene.setKeys(env, {{0.0, 2.0}, {1.0, 3.0}}));
        EXPECT_EQ(value(1.0), 3.0);
        ASSERT_TRUE(scene.setKeys(env, {{0.5, 7.0}}));
        EXPECT_EQ(value(0.0), 7.0);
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

namespace {

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

bool sameBits(const KeyData& a, const KeyData& b) {
    return bitsOf(a.time) == bitsOf(b.time) && bitsOf(a.value) == bitsOf(b.value) && a.shape == b.shape &&
           bitsOf(a.tension) == bitsOf(b.tension) && bitsOf(a.continuity) == bitsOf(b.continuity) &&
           bitsOf(a.bias) == bitsOf(b.bias);
}

// Weights are kept only for the keys that have any: each key must still give back its own, to the
// bit (-0 included), through additions, reshaping, removal and evaluation.
TEST(StandinKeyStorage, EachKeyKeepsItsOwnWeights) {
    using standin::KeyShape;
    standin::Scene s;
    const ItemId item = s.createItem(standin::ItemKind::Object, "a");
    const EnvelopeId env = s.paramEnvelope(item, Param::Position, 0);
    const std::vector<KeyData> given = {
        {0.0, 1.0, KeyShape::Tcb, 0.0, 0.0, 0.0},   {1.0, 3.0, KeyShape::Tcb, 0.5, -0.25, 1.0},
        {2.0, -2.0, KeyShape::Tcb, -0.0, 0.0, 0.0}, {3.0, 0.5, KeyShape::Linear, 0.0, 0.0, -0.0},
        {4.0, 4.0, KeyShape::Tcb, 0.0, 0.0, 0.0},   {5.0, 1.0, KeyShape::Stepped, -1.0, 1.0, 0.125},
    };
    ASSERT_TRUE(s.setKeys(env, given));
    auto expectKeys = [&](const std::vector<KeyData>& want, const char* when) {
        SCOPED_TRACE(when);
        const std::vector<KeyData> held = s.keys(env);
        ASSERT_EQ(held.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(sameBits(held[i], want[i])) << "key " << i;
        // The curve between keys as the curve of the keys as given (a KeyData of their own each):
        // what is checked is that every key reaches it with its own weights.
        for (std::size_t i = 0; i + 1 < want.size(); ++i) {
            const KeyData* k0 = i > 0 ? &want[i - 1] : nullptr;
            const KeyData* k3 = i + 2 < want.size() ? &want[i + 2] : nullptr;
            for (const double f : {0.25, 0.5, 0.9}) {
                const double t = want[i].time + f * (want[i + 1].time - want[i].time);
                EXPECT_EQ(bitsOf(s.envelopeValue(env, t)), bitsOf(standin::spanValue(k0, want[i], want[i + 1], k3, t)))
                    << "at " << t;
            }
        }
    };
    expectKeys(given, "as given");

    std::vector<KeyData> want = given;
    // A plain key gains weights, a weighted one loses them, one goes.
    const KeyId plain = s.findKey(env, 4.0);
    ASSERT_TRUE(s.setKeyShape(env, plain, KeyShape::Tcb, 0.75, 0.0, -0.5));
    want[4] = {4.0, 4.0, KeyShape::Tcb, 0.75, 0.0, -0.5};
    const KeyId weighted = s.findKey(env, 1.0);
    ASSERT_TRUE(s.setKeyShape(env, weighted, KeyShape::Tcb));
    want[1] = {1.0, 3.0, KeyShape::Tcb, 0.0, 0.0, 0.0};
    ASSERT_TRUE(s.destroyKey(env, s.findKey(env, 5.0)));
    want.pop_back();
    expectKeys(want, "reshaped");
    // A key made again at a time keeps its id and takes the new weights.
    KeyData again{4.0, 2.0, KeyShape::Tcb, 0.0, 0.0, 0.0};
    EXPECT_EQ(s.createKey(env, again), plain);
    want[4] = again;
    expectKeys(want, "made again");
}

}  // namespace

namespace {

// A key's handle finds it in its own envelope only, however its keys came: at the end (the ids
// grow with the times) or before others (they do not), and after its envelope's keys were
// replaced, never again.
TEST(StandinKeyStorage, AKeyIsFoundByItsHandleInItsOwnEnvelopeOnly) {
    standin::Scene s;
    const standin::GroupId g = s.createGroup(kNone, "G");
    const EnvelopeId appended = s.createEnvelope(g, "appended");
    const EnvelopeId inserted = s.createEnvelope(g, "inserted");
    std::vector<std::pair<EnvelopeId, std::vector<std::pair<KeyId, double>>>> made = {{appended, {}}, {inserted, {}}};
    for (int i = 0; i < 40; ++i) {
        const double late = i;
        made[0].second.push_back({s.createKey(appended, late, 2.0 * late), late});
        // From the far end inwards: every key goes before those made so far.
        const double early = 100.0 - i;
        made[1].second.push_back({s.createKey(inserted, early, 2.0 * early), early});
    }
    for (const auto& [env, keys] : made) {
        const EnvelopeId other = env == appended ? inserted : appended;
        for (const auto& [id, time] : keys) {
            // Away from the key first, so that its envelope must search for it.
            s.findKey(env, keys.front().second);
            s.findKey(env, keys.back().second);
            KeyData data;
            ASSERT_TRUE(s.keyData(env, id, data)) << time;
            EXPECT_EQ(data.time, time);
            EXPECT_EQ(data.value, 2.0 * time);
            EXPECT_FALSE(s.keyData(other, id, data));
        }
    }
    // Replaced keys take new ids; the old handles find nothing.
    ASSERT_TRUE(s.setKeys(inserted, {{1.0, 5.0}, {2.0, 6.0}}));
    KeyData data;
    for (const auto& [id, time] : made[1].second)
        EXPECT_FALSE(s.keyData(inserted, id, data)) << time;
    const KeyId second = s.nextKey(inserted, s.nextKey(inserted, kNone));
    s.findKey(inserted, 1.0);
    ASSERT_TRUE(s.keyData(inserted, second, data));
    EXPECT_EQ(data.value, 6.0);
    // A key removed from the middle is gone; its neighbours are still found.
    const KeyId middle = made[0].second[20].first;
    ASSERT_TRUE(s.destroyKey(appended, middle));
    EXPECT_FALSE(s.keyData(appended, middle, data));
    EXPECT_FALSE(s.destroyKey(appended, middle));
    s.findKey(appended, 0.0);
    EXPECT_TRUE(s.keyData(appended, made[0].second[21].first, data));
    EXPECT_EQ(data.time, 21.0);
}

}  // namespace
