// An instance's stretch settings as a scene file stores them, through the command: a value in the
// block that is no finite number, and a block without the two values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

// The small arm with its root named "Arm<TAB>L", which the command shows as "Arm\x09L". The
// controller goes from within reach to far beyond the cap while "Stretch" grows, so that both
// settings show in the keys down to their last bits.
Json stretchingArm() {
    std::string text = readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json");
    for (std::size_t at; (at = text.find("\"Shoulder\"")) != std::string::npos;)
        text.replace(at, 10, "\"Arm\\tL\"");
    Json scene = Json::parse(text);
    const auto linear = [](double from, double to) {
        return Json::array({{{"time", 0.0}, {"value", from}}, {{"time", 2.0}, {"value", to}, {"shape", "linear"}}});
    };
    for (Json& item : scene["items"]) {
        if (item["name"] == "HandCtrl")
            item["motion"] = {
                {"Position.X", linear(0.0, 0.0)}, {"Position.Y", linear(0.3, 0.3)}, {"Position.Z", linear(1.0, 5.0)}};
        if (item.contains("handlers")) item["handlers"][0]["data"][6] = {{"envelope", linear(1.0, 1.2)}};
    }
    return scene;
}

Json& blockOf(Json& scene) { return scene["items"][0]["handlers"][0]["data"]; }

std::vector<std::string> warningLines(const std::string& err) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = std::min(err.find('\n', start), err.size());
        const std::string line = err.substr(start, end - start);
        if (line.rfind("quellomark: warning: ", 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// run S --save S2 and run S2 give the same JSON, byte for byte, and S2 loads without a warning.
void expectTheSavedSceneRunsTheSame(const TempDir& dir, const std::string& scene) {
    const ProcessResult first =
        runQuellomark({"run", scene, "--json", "first.json", "--save", "saved.json"}, dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ProcessResult again = runQuellomark({"run", "saved.json", "--json", "again.json"}, dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(warningLines(again.err), std::vector<std::string>{});
    const std::string firstJson = readFile(dir.file("first.json"));
    EXPECT_FALSE(firstJson.empty());
    EXPECT_TRUE(firstJson == readFile(dir.file("again.json"))) << "the saved scene runs differently";
}

struct DroppedCase {
    int position;  // in the block, from 1
    const char* stored;  // as the file spells it
    const char* setting;
    const char* field;  // in check --json
    float kept;  // the instance's default, in single precision as the file holds it
    const char* keptText;
};

const DroppedCase kDropped[] = {
    {3, "NaN", "Auto Stretch", "autoStretch", 0.001f, "0.001"},
    {3, "Infinity", "Auto Stretch", "autoStretch", 0.001f, "0.001"},
    {3, "-Infinity", "Auto Stretch", "autoStretch", 0.001f, "0.001"},
    {4, "NaN", "Max Stretch", "maxStretch", 0.4f, "0.4"},
    {4, "Infinity", "Max Stretch", "maxStretch", 0.4f, "0.4"},
    {4, "-Infinity", "Max Stretch", "maxStretch", 0.4f, "0.4"},
};

void expectDroppedSetting(const DroppedCase& c) {
    TempDir dir;
    Json scene = stretchingArm();
    blockOf(scene)[c.position - 1] = {{"float", c.stored}};
    writeFile(dir.file("rig.json"), scene.dump(2));
    const std::string message = std::string(c.setting) + ", value " + std::to_string(c.position) +
                                " of its data block, is " + c.stored +
                                ", not a finite number: the instance keeps the value it had, " + c.keptText;

    const ProcessResult run = runQuellomark({"run", "rig.json", "--to", "0"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(warningLines(run.err),
              std::vector<std::string>{"quellomark: warning: rig.json: \"Arm\\x09L\": " + message});

    const ProcessResult check = runQuellomark({"check", "rig.json", "--json", "check.json"}, dir.path());
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_NE(check.out.find("setting-not-finite  " + message), std::string::npos) << check.out;
    const Json document = Json::parse(readFile(dir.file("check.json")));
    std::vector<Json> found;
    for (const Json& f : document["findings"])
        if (f["kind"] == "setting-not-finite") found.push_back(f);
    EXPECT_EQ(found.size(), 1u) << document.dump(2);
    if (found.size() == 1) {
        EXPECT_EQ(found[0]["instance"], "Arm\tL");
        EXPECT_EQ(found[0]["message"], message);
        EXPECT_EQ(found[0]["values"], (Json{{c.field, static_cast<double>(c.kept)}}));
    }
    EXPECT_EQ(document["instances"][0][c.field], static_cast<double>(c.kept));

    expectTheSavedSceneRunsTheSame(dir, "rig.json");
}

TEST(StoredSettings, AValueThatIsNoFiniteNumberWarnsIsFoundByCheckAndSavesToTheSameRun) {
    for (const DroppedCase& c : kDropped) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.stored);
        expectDroppedSetting(c);
    }
}

// A block of the two names alone: both settings keep their defaults, and a save stores them.
TEST(StoredSettings, ABlockWithoutTheSettingsSavesToTheSameRun) {
    TempDir dir;
    Json scene = stretchingArm();
    Json& block = blockOf(scene);
    block = Json::array({block[0], block[1]});
    writeFile(dir.file("rig.json"), scene.dump(2));
    expectTheSavedSceneRunsTheSame(dir, "rig.json");
}

}  // namespace
}  // namespace qm_cli_test
