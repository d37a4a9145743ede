// The animator's input keys ("IKFKBlend", "CtrlRotConst", "Stretch") through the routes a
// rigger takes with the command: apply, options, run --save and loading the saved scene again.
// Poses are checked from the tracked world positions, not from the solver's formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "tracked_vectors.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

const Json* findNamed(const Json& list, const std::string& name) {
    for (const Json& entry : list)
        if (entry.value("name", "") == name) return &entry;
    return nullptr;
}

Json& namedIn(Json& list, const std::string& name) {
    for (Json& entry : list)
        if (entry.value("name", "") == name) return entry;
    ADD_FAILURE() << "nothing named " << name;
    return list;
}

// An arm as a rigger writes it from docs/scene-format.md: no handler yet, the bones following
// the solver's channels, and the controller "Target" at the top level of the scene, outside the
// arm's hierarchy, so that only picking it in the options panel makes it the controller. With
// keyed inputs, the solver's group is written too, holding the rigger's "Stretch" keys.
const char* const kArmWithoutHandler = R"({
  "format": "quellomark-scene", "version": 1, "fps": 30, "frames": {"first": 0, "last": 30},
  "items": [
    {"kind": "object", "name": "Shoulder" GROUP},
    {"kind": "bone", "name": "UpperArm", "parent": "Shoulder", "owner": "Shoulder", "restLength": 1.0,
     "drivers": {"Rotation.P": {"item": "Shoulder", "groups": ["Quellomark"], "channel": "AngleArm1"}}},
    {"kind": "bone", "name": "Forearm", "parent": "UpperArm", "owner": "Shoulder", "restLength": 0.8,
     "drivers": {"Position.Z": {"item": "Shoulder", "groups": ["Quellomark"], "channel": "ZPosArm2", "offset": 1.0},
                 "Rotation.P": {"item": "Shoulder", "groups": ["Quellomark"], "channel": "AngleArm2"}}},
    {"kind": "bone", "name": "Hand", "parent": "Forearm", "owner": "Shoulder", "restLength": 0.3,
     "drivers": {"Position.Z": {"item": "Shoulder", "groups": ["Quellomark"], "channel": "ZPosArm3", "offset": 0.8}}},
    {"kind": "object", "name": "Target",
     "motion": {"Position.X": [{"time": 0.0, "value": 0.5}], "Position.Y": [{"time": 0.0, "value": 0.3}],
                "Position.Z": [{"time": 0.0, "value": 1.2}, {"time": 1.0, "value": 3.0, "shape": "linear"}]}}
  ]
})";
const char* const kRiggersGroup = R"(, "groups": [{"name": "Quellomark", "envelopes": [
      {"name": "AngleArm1", "keys": []}, {"name": "AngleArm2", "keys": []},
      {"name": "ZPosArm2", "keys": []}, {"name": "ZPosArm3", "keys": []},
      {"name": "IKFKBlend", "keys": [{"time": 0.0, "value": 0.0}]}, {"name": "CtrlRotConst", "keys": []},
      {"name": "Stretch", "keys": [{"time": 0.0, "value": 1.0}, {"time": 1.0, "value": 1.2, "shape": "linear"}]}]}])";
constexpr double kRestChain = 1.8;
constexpr double kAutoStretch = 0.001;

std::string armScene(bool withGroup) {
    std::string text = kArmWithoutHandler;
    text.replace(text.find(" GROUP"), 6, withGroup ? kRiggersGroup : "");
    return text;
}

Json groupOf(const Json& scene, const std::string& item) {
    const Json& found = *findNamed(scene.at("items"), item);
    return *findNamed(found.at("groups"), "Quellomark");
}

// Keys, each as an object: a saved file writes a plain key as [time, value].
Json keyObjects(const Json& keys) {
    Json objects = Json::array();
    for (const Json& key : keys)
        objects.push_back(key.is_array() ? Json{{"time", key.at(0)}, {"value", key.at(1)}} : key);
    return objects;
}

Json keysOf(const Json& group, const std::string& channel) {
    return keyObjects(findNamed(group.at("envelopes"), channel)->at("keys"));
}

Json runJson(const std::string& scene, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"run", scene, "--json", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult result = runQuellomark(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? Json::parse(result.out) : Json::object();
}

// An instance saved before its controller was picked (fault of an unbound instance's block).
TEST(InputKeysThroughTheCommand, AnInstanceAppliedBeforeItsControllerIsPickedKeepsTheInitialKeys) {
    TempDir dir;
    writeFile(dir.file("arm.json"), armScene(false));
    ASSERT_EQ(
        runQuellomark({"apply", dir.file("arm.json"), "--item", "Shoulder", "--save", dir.file("a.json")}).exitCode, 0);
    const ProcessResult picked = runQuellomark(
        {"options", dir.file("a.json"), "--item", "Shoulder", "pick:Items:Target", "ok", "--save", dir.file("b.json")});
    ASSERT_EQ(picked.exitCode, 0) << picked.err;
    const Json scene = Json::parse(readFile(dir.file("b.json")));
    const Json group = groupOf(scene, "Shoulder");
    EXPECT_EQ(keysOf(group, "IKFKBlend"), Json::parse(R"([{"time": 0.0, "value": 0.0}])"));
    EXPECT_EQ(keysOf(group, "Stretch"), Json::parse(R"([{"time": 0.0, "value": 1.0}])"));

    const Json run =
        runJson(dir.file("b.json"), {"--to", "0", "--track", "Shoulder", "--track", "Hand", "--track", "Target"});
    const Json& sample = run.at("samples").at(0);
    // The target is within reach at time 0: the hand is there, with neither bone shortened.
    EXPECT_LT(length(vec(sample.at("tracked").at("Hand")) - vec(sample.at("tracked").at("Target"))), 2e-3);
    EXPECT_EQ(sample.at("instances").at(0).at("keys").at("ZPosArm2"), 0.0);
}

// A second handler applied to a root whose first handler is bound.
TEST(InputKeysThroughTheCommand, ASecondHandlerLeavesTheFirstOnesPose) {
    TempDir dir;
    const Json before = runJson(demoScenePath(), {"--to", "0.1"});
    ASSERT_EQ(runQuellomark({"apply", demoScenePath(), "--item", "Shoulder", "--save", dir.file("two.json")}).exitCode,
              0);
    const Json after = runJson(dir.file("two.json"), {"--to", "0.1"});
    ASSERT_EQ(after.at("samples").size(), before.at("samples").size());
    for (std::size_t i = 0; i < before.at("samples").size(); ++i) {
        const Json& instances = after.at("samples").at(i).at("instances");
        ASSERT_EQ(instances.size(), 2u);
        EXPECT_EQ(instances.at(0).at("keys"), before.at("samples").at(i).at("instances").at(0).at("keys")) << i;
    }
    const Json demoGroup = groupOf(Json::parse(readFile(demoScenePath())), "Shoulder");
    const Json savedGroup = groupOf(Json::parse(readFile(dir.file("two.json"))), "Shoulder");
    for (const char* input : {"IKFKBlend", "CtrlRotConst", "Stretch"})
        EXPECT_EQ(keysOf(savedGroup, input), keysOf(demoGroup, input)) << input;
}

// The whole route of a rigger: a rig without a handler, apply, options (pick the controller, set
// Max Stretch), run --save, then the saved scene loaded and run again.
TEST(InputKeysThroughTheCommand, TheWholeWorkflowKeepsTheRiggersKeysAndReachesTheController) {
    TempDir dir;
    writeFile(dir.file("arm.json"), armScene(true));
    const Json riggersStretch = keysOf(groupOf(Json::parse(armScene(true)), "Shoulder"), "Stretch");
    ASSERT_EQ(runQuellomark({"apply", dir.file("arm.json"), "--item", "Shoulder", "--save", dir.file("applied.json")})
                  .exitCode,
              0);
    const ProcessResult options =
        runQuellomark({"options", dir.file("applied.json"), "--item", "Shoulder", "pick:Items:Target",
                       "type:Max Stretch(0-1.0):0.25", "ok", "--save", dir.file("picked.json")});
    ASSERT_EQ(options.exitCode, 0) << options.err;
    const ProcessResult baked =
        runQuellomark({"run", dir.file("picked.json"), "--to", "1", "--save", dir.file("baked.json")});
    ASSERT_EQ(baked.exitCode, 0) << baked.err;
    EXPECT_EQ(baked.err.find("warning"), std::string::npos) << baked.err;

    const ProcessResult reloaded = runQuellomark({"run", dir.file("baked.json"), "--to", "1", "--json", "-", "--track",
                                                  "Shoulder", "--track", "Hand", "--track", "Target"});
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.err;
    EXPECT_EQ(reloaded.err.find("warning"), std::string::npos) << reloaded.err;
    const Json run = Json::parse(reloaded.out);
    const Json saved = Json::parse(readFile(dir.file("baked.json")));
    const Json group = groupOf(saved, "Shoulder");
    EXPECT_EQ(keysOf(group, "Stretch"), riggersStretch);
    EXPECT_EQ(keysOf(group, "IKFKBlend"), Json::parse(R"([{"time": 0.0, "value": 0.0}])"));
    EXPECT_EQ(keysOf(group, "CtrlRotConst"), Json::array());
    const Json& handlers = findNamed(saved.at("items"), "Shoulder")->at("handlers");
    ASSERT_EQ(handlers.size(), 1u);
    const Json& data = handlers.at(0).at("data");
    EXPECT_EQ(data.at(0).at("text"), "Target");
    EXPECT_EQ(data.at(3).at("float"), 0.25);
    EXPECT_EQ(keyObjects(data.at(6).at("envelope")), riggersStretch);

    int capped = 0;
    int reached = 0;
    for (const Json& sample : run.at("samples")) {
        const double time = sample.at("time").get<double>();
        const double stretch = 1.0 + 0.2 * time;  // the rigger's linear Stretch keys
        const V3 root = vec(sample.at("tracked").at("Shoulder"));
        const V3 hand = vec(sample.at("tracked").at("Hand"));
        const V3 target = vec(sample.at("tracked").at("Target"));
        const double distance = length(target - root);
        const double scaledChain = (stretch + kAutoStretch) * kRestChain;
        if (distance > scaledChain * 1.25) {
            ++capped;
            // Out of reach: the straight arm points at the target, lengthened by a quarter at most.
            EXPECT_LT(angleBetween(hand - root, target - root), 1e-5) << time;
            EXPECT_NEAR(length(hand - root), stretch * kRestChain + scaledChain * 0.25, 1e-4) << time;
        } else {
            ++reached;
            EXPECT_LE(length(hand - target), kAutoStretch * std::max(distance, kRestChain) + 1e-4) << time;
        }
    }
    EXPECT_GT(capped, 0);
    EXPECT_GT(reached, 0);
}

std::vector<std::string> warningLines(const std::string& err) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = std::min(err.find('\n', start), err.size());
        const std::string line = err.substr(start, end - start);
        if (line.rfind("quellomark: warning: ", 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The group's copy of the input keys edited by hand: the instance's copy still wins, with a warning.
TEST(InputKeysThroughTheCommand, AHandEditedGroupKeyWarnsOnceAndTheStoredCopyIsUsed) {
    TempDir dir;
    Json scene = Json::parse(readFile(demoScenePath()));
    Json& shoulder = namedIn(scene.at("items"), "Shoulder");
    Json& group = namedIn(shoulder.at("groups"), "Quellomark");
    namedIn(group.at("envelopes"), "Stretch").at("keys").at(0).at("value") = 1.3;
    writeFile(dir.file("edited.json"), scene.dump());

    const ProcessResult plain = runQuellomark({"run", demoScenePath(), "--to", "0", "--json", "-"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(warningLines(plain.err), std::vector<std::string>{});
    const ProcessResult edited =
        runQuellomark({"run", dir.file("edited.json"), "--to", "0", "--json", "-", "--save", dir.file("saved.json")});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    const std::vector<std::string> warnings = warningLines(edited.err);
    ASSERT_EQ(warnings.size(), 1u) << edited.err;
    EXPECT_NE(warnings[0].find("\"Shoulder\": Quellomark"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"Quellomark/Stretch\""), std::string::npos) << warnings[0];
    EXPECT_EQ(Json::parse(edited.out).at("samples"), Json::parse(plain.out).at("samples"));
    // The saved scene holds one copy again, the stored one, and loads without a warning.
    EXPECT_EQ(keysOf(groupOf(Json::parse(readFile(dir.file("saved.json"))), "Shoulder"), "Stretch"),
              keysOf(groupOf(Json::parse(readFile(demoScenePath())), "Shoulder"), "Stretch"));
    const ProcessResult again = runQuellomark({"run", dir.file("saved.json"), "--to", "0"});
    EXPECT_EQ(warningLines(again.err), std::vector<std::string>{});
}

}  // namespace
}  // namespace qm_cli_test
