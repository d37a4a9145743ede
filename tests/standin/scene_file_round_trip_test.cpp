// Scene files: a four-level scene loads, saves and loads back the same, key values to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene_compare.h"
#include "standin/host.h"
#include "standin/scene_file.h"

namespace {

using standin::ItemId;
using standin::kNone;
using standin::Param;
using standin::SceneDocument;

// Uses EXPECT because the fatal ASSERT macros work only in functions that return void. After a
// failed read the text is still returned, and the caller's own ASSERT on loading it then ends the
// test.
std::string readExample(const char* name) {
    std::string text, error;
    // QM_SOURCE_DIR has to be defined by the build as a string naming the directory that contains
    // examples. The test then finds its file from any working directory.
    EXPECT_TRUE(standin::readTextFile(std::string(QM_SOURCE_DIR) + "/examples/" + name, text, error)) << error;
    return text;
}

// Googletest creates a new fixture object for each TEST_F, so each test parses the example afresh
// and may change doc without affecting the others.
class StandinFourLevelScene : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on a
        // parsed document.
        ASSERT_TRUE(standin::parseScene(readExample("four_level.json"), doc, error)) << error;
    }
    // Parsed directly, without a host, which makes it an independent reference for what a host
    // loads and saves.
    SceneDocument doc;
};

// The expected values mirror four_level.json, so a change to that example has to be repeated here.
// The test walks down from Body by first children, through Spine, neck and head to Lamp, which
// makes the order of siblings in the file matter as well.
TEST_F(StandinFourLevelScene, HoldsWhatTheFileSays) {
    const standin::Scene& s = doc.scene;
    EXPECT_EQ(s.fps(), 24.0);
    EXPECT_EQ(s.firstFrame(), -12);
    const ItemId body = s.findItem("Body");
    const ItemId spine = s.firstChild(body);
    const ItemId neck = s.firstChild(spine);
    const ItemId head = s.firstChild(neck);
    const ItemId lamp = s.firstChild(head);
    // The lookups above are not checked one by one. Checking names near both ends of the chain
    // shows that the walk followed the intended branch.
    EXPECT_EQ(s.name(spine), "Spine");
    EXPECT_EQ(s.name(lamp), "Lamp");
    EXPECT_EQ(s.kind(lamp), standin::ItemKind::Light);
    // The owner is the object a bone belongs to, not its parent: head hangs under neck, yet its
    // owner is still Body.
    EXPECT_EQ(s.owner(head), body);
    EXPECT_EQ(s.restLength(neck), 0.3);
    // A NaN never equals anything, itself included, so only isnan can confirm it.
    EXPECT_TRUE(std::isnan(s.envelopeValue(s.paramEnvelope(neck, Param::Rotation, 1), 5.0)));
    const auto keys = s.keys(s.paramEnvelope(body, Param::Position, 0));
    // Fatal, because the next lines index into the keys.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].shape, standin::KeyShape::Linear);
    EXPECT_EQ(keys[2].continuity, -0.25);
    // The driver's source sits in a top-level group: Tilt is 0.1 at time 0.
    EXPECT_DOUBLE_EQ(s.keyedParam(neck, Param::Rotation, 0.0).z, 0.5 - 2.0 * 0.1);
    // Two items are named "Null"; the second is the child of the first, referred to by index.
    const ItemId firstNull = s.findItem("Null");
    // Has to hold before the child's name is read: with kNone in its place the checks below would
    // say nothing about the second item.
    ASSERT_NE(s.firstChild(firstNull), kNone);
    EXPECT_EQ(s.name(s.firstChild(firstNull)), "Null");
    // Vector equality also compares order, so the selection must come back in the order the file
    // lists it.
    EXPECT_EQ(s.selection(), (std::vector<ItemId>{head, s.firstChild(firstNull)}));
    ASSERT_EQ(doc.instances.size(), 1u);
    EXPECT_EQ(doc.instances[0].serverName, "NotLoaded");
    ASSERT_EQ(doc.instances[0].data.size(), 6u);
    // The literal needs its f suffix: 0.001f and the double 0.001 are different values, and the
    // stream value is single precision.
    EXPECT_EQ(doc.instances[0].data[2].number, 0.001f);
    EXPECT_TRUE(std::isinf(doc.instances[0].data[3].number));
    EXPECT_EQ(doc.instances[0].data[4].keys.at(0).shape, standin::KeyShape::Linear);
}

// Goes from scene to text to scene to text. The scenes are compared directly and the two texts
// with each other, so a detail that the writer changes on each pass would show up even if the
// scene comparison did not cover it.
TEST_F(StandinFourLevelScene, SavesAndLoadsBackTheSame) {
    const std::string first = standin::writeScene(doc.scene, doc.instances);
    SceneDocument again;
    std::string error;
    ASSERT_TRUE(standin::parseScene(first, again, error)) << error;
    // Comparing with an empty string instead of testing for emptiness makes a failure print the
    // line that describes the difference.
    EXPECT_EQ(standin_test::sceneDifference(doc.scene, again.scene), "");
    ASSERT_EQ(again.instances.size(), doc.instances.size());
    EXPECT_EQ(again.instances[0].data, doc.instances[0].data);
    EXPECT_EQ(standin::writeScene(again.scene, again.instances), first);
}

// No server is registered with this host, so the stored instance cannot be brought to life. It
// must still be listed, marked as not live and with a null instance pointer, and be written out
// again with its data.
TEST_F(StandinFourLevelScene, HostKeepsInstancesOfServersItHasNot) {
    standin::Host host;
    std::string error;
    ASSERT_TRUE(host.loadSceneText(readExample("four_level.json"), error)) << error;
    const auto instances = host.instances();
    ASSERT_EQ(instances.size(), 1u);
    standin::InstanceInfo info;
    ASSERT_TRUE(host.instanceInfo(instances[0], info));
    EXPECT_FALSE(info.live);
    EXPECT_EQ(info.instance, nullptr);
    // The fixture's doc comes from the same file but never went through a host. Equal text means
    // the host lost nothing and added nothing.
    EXPECT_EQ(host.saveSceneText(), standin::writeScene(doc.scene, doc.instances));
}

// The progress told while loading and saving rises from 0 to at most 1, and reaches at least
// the reading's end on load and the last run of items on save; the scene and text are as without.
TEST_F(StandinFourLevelScene, ProgressRisesAndChangesNothing) {
    const auto rises = [](const std::vector<double>& told, double last) {
        ASSERT_FALSE(told.empty());
        EXPECT_GE(told.front(), 0.0);
        EXPECT_GE(told.back(), last);
        EXPECT_LE(told.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    };
    standin::Host host;
    std::string error;
    std::vector<double> loading;
    ASSERT_TRUE(host.loadSceneText(readExample("four_level.json"), error, [&](double d) { loading.push_back(d); }))
        << error;
    rises(loading, 0.65);
    std::string saved;
    std::vector<double> saving;
    ASSERT_TRUE(host.saveScene(
        [&](std::string_view piece) {
            saved += piece;
            return true;
        },
        error, [&](double d) { saving.push_back(d); }))
        << error;
    rises(saving, 1.0);
    EXPECT_EQ(saved, standin::writeScene(doc.scene, doc.instances));
}

TEST(StandinSceneFileNumbers, KeyValuesAndFloatsTravelToTheBit) {
    // The fixed seed gives the same sequence on each run, so a failing value can be reproduced.
    std::mt19937_64 rng(3);
    standin::Scene scene;
    const standin::GroupId g = scene.createGroup(kNone, "Numbers");
    const standin::EnvelopeId e = scene.createEnvelope(g, "Bits");
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::lowest(),
                                  0.1,
                                  1.0 / 3.0,
                                  0.30000001192092896,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    // Random 64-bit patterns reach exponents of all sizes, subnormals included, which ordinary
    // random ranges would hardly hit. NaNs are skipped because the file stores them as the text
    // "NaN", which cannot carry their payload bits and so could not return to the bit.
    while (values.size() < 2000) {
        const double v = std::bit_cast<double>(rng());
        if (!std::isnan(v)) values.push_back(v);
    }
    // The times do not rise with i: 0 gives 0.0 + 1.0 = 1.0, 1 gives 0.1 + 0.5 = 0.6 and 2 gives
    // 0.2 + 0.25 = 0.45. A file must list its keys in increasing time, so the reload also depends
    // on the scene putting them in order.
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Times are random too, spread over many magnitudes.
        scene.createKey(e, static_cast<double>(i) * 0.1 + std::ldexp(1.0, -static_cast<int>(i % 60)), values[i]);
    }
    standin::StoredInstance inst;
    inst.item = scene.createItem(standin::ItemKind::Object, "Holder");
    // The loader accepts no other class among an item's handlers, as the error table shows, so an
    // arbitrary name would make the reload fail.
    inst.className = "ItemMotionHandler";
    inst.serverName = "Any";
    for (int i = 0; i < 500; ++i) {
        // The cast keeps the low 32 bits of the random number. A NaN is replaced rather than
        // dropped, so this loop always adds 500 values.
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isnan(f)) f = 1.5f;
        inst.data.push_back(standin::StreamValue::makeFloat(f));
    }
    inst.data.push_back(standin::StreamValue::makeFloat(std::numeric_limits<float>::denorm_min()));
    inst.data.push_back(standin::StreamValue::makeFloat(-0.0f));
    const std::string text = standin::writeScene(scene, {inst});
    SceneDocument back;
    std::string error;
    ASSERT_TRUE(standin::parseScene(text, back, error)) << error;
    EXPECT_EQ(standin_test::sceneDifference(scene, back.scene), "");
    ASSERT_EQ(back.instances.size(), 1u);
    EXPECT_EQ(back.instances[0].data, inst.data);
    // NaN is written as the text "NaN" and reads back as a NaN.
    const standin::GroupId g2 = back.scene.findGroup(kNone, "Numbers");
    // Looked up again by name, because g and e were issued by another Scene and mean nothing in
    // this one.
    const standin::EnvelopeId e2 = back.scene.findEnvelope(g2, "Bits");
    // All the earlier times are positive, so -1.0 is free and the new key comes before the rest.
    back.scene.createKey(e2, -1.0, std::numeric_limits<double>::quiet_NaN());
    // Written without instances, so the text found below can only come from the key. The search
    // includes the quotes, since JSON has no number for NaN and it has to be stored as a text.
    const std::string withNaN = standin::writeScene(back.scene, {});
    EXPECT_NE(withNaN.find("\"NaN\""), std::string::npos);
    SceneDocument third;
    ASSERT_TRUE(standin::parseScene(withNaN, third, error)) << error;
    EXPECT_TRUE(std::isnan(
        third.scene.envelopeValue(third.scene.findEnvelope(third.scene.findGroup(kNone, "Numbers"), "Bits"), -1.0)));
}

TEST(StandinSceneFileNumbers, FloatsAreWrittenShortest) {
    standin::Scene scene;
    standin::StoredInstance inst;
    inst.item = scene.createItem(standin::ItemKind::Object, "Holder");
    inst.className = "ItemMotionHandler";
    inst.serverName = "Any";
    inst.data = {standin::StreamValue::makeFloat(0.001f), standin::StreamValue::makeFloat(0.4f)};
    const std::string text = standin::writeScene(scene, {inst});
    EXPECT_NE(text.find("\"float\": 0.001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"float\": 0.4"), std::string::npos);
}

// A scene of many more runs of items than are written at once: every item comes out once and in
// its place, with its keys, as another JSON library reads the text; a sink that refuses a piece
// is given no other.
TEST(StandinSceneFileWriting, ManyRunsOfItemsComeOutInTheirOrder) {
    standin::Scene scene;
    constexpr int kItems = 40000;  // runs of at most 512 items: some eighty
    for (int i = 0; i < kItems; ++i) {
        const ItemId item = scene.createItem(standin::ItemKind::Object, "Item" + std::to_string(i));
        // Every 97th item keyed, and one with more keys than a run of a quarter piece holds.
        const int keys = i == 20000 ? 30000 : i % 97 == 0 ? 50 : 0;
        const standin::EnvelopeId e = scene.paramEnvelope(item, Param::Position, 0);
        for (int k = 0; k < keys; ++k)
            scene.createKey(e, k, i + 0.5);
    }
    std::vector<std::size_t> pieces;
    std::string text;
    bool refused = false;
    standin::writeScene(
        scene, {},
        [&](std::string_view piece) {
            pieces.push_back(piece.size());
            text += piece;
            return true;
        },
        std::numeric_limits<std::uint64_t>::max(), refused);
    EXPECT_FALSE(refused);
    EXPECT_GT(pieces.size(), 3u);
    const nlohmann::json items = nlohmann::json::parse(text).at("items");
    ASSERT_EQ(items.size(), std::size_t{kItems});
    for (int i = 0; i < kItems; ++i) {
        const nlohmann::json& item = items[static_cast<std::size_t>(i)];
        ASSERT_EQ(item.at("name"), "Item" + std::to_string(i));
        const std::size_t keys = i == 20000 ? 30000 : i % 97 == 0 ? 50 : 0;
        if (keys == 0) {
            EXPECT_FALSE(item.contains("motion")) << i;
            continue;
        }
        const nlohmann::json& list = item.at("motion").at("Position.X");
        ASSERT_EQ(list.size(), keys) << i;
        EXPECT_EQ(list.back(), nlohmann::json::array({static_cast<double>(keys - 1), i + 0.5})) << i;
    }

    // Refused at its third piece: nothing more is given, and the text so far is the start of the whole.
    std::string given;
    int calls = 0;
    standin::writeScene(
        scene, {},
        [&](std::string_view piece) {
            given += piece;
            return ++calls < 3;
        },
        std::numeric_limits<std::uint64_t>::max(), refused);
    EXPECT_TRUE(refused);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(text.compare(0, given.size(), given), 0);
}

}  // namespace
