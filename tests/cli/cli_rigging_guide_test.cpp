// docs/rigging.md, walked from start to finish: its files are written and its commands run as
// they stand in the guide, and each command's output must be what the guide shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "png_picture.h"

namespace qm_cli_test {
namespace {

constexpr const char* kFileMarker = "<!-- file: ";

struct GuideStep {
    std::string file;  // a file to write ...
    std::string text;  // ... with this text
    std::string command;  // or a command to run
    std::string output;  // and what it prints: standard output, then standard error
    int line = 0;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The files (a ```json block after "<!-- file: NAME -->") and the commands ("$ " lines of
// ```console blocks, each followed by its output) in the guide's order.
std::vector<GuideStep> guideSteps(const std::string& markdown) {
    const std::vector<std::string> lines = linesOf(markdown);
    std::vector<GuideStep> steps;
    std::string pendingFile;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind(kFileMarker, 0) == 0) {
            pendingFile = line.substr(std::string(kFileMarker).size());
            pendingFile.erase(pendingFile.find(' '));
            continue;
        }
        if (line == "```json" && !pendingFile.empty()) {
            GuideStep step{pendingFile, "", "", "", static_cast<int>(i + 1)};
            for (++i; i < lines.size() && lines[i] != "```"; ++i)
                step.text += lines[i] + "\n";
            steps.push_back(step);
            pendingFile.clear();
            continue;
        }
        if (line != "```console") continue;
        for (++i; i < lines.size() && lines[i] != "```"; ++i) {
            if (lines[i].rfind("$ ", 0) != 0) continue;
            GuideStep step{"", "", lines[i].substr(2), "", static_cast<int>(i + 1)};
            while (i + 1 < lines.size() && lines[i + 1] != "```" && lines[i + 1].rfind("$ ", 0) != 0)
                step.output += lines[++i] + "\n";
            steps.push_back(step);
        }
    }
    return steps;
}

std::vector<std::string> boneNames(const std::string& scene) {
    std::vector<std::string> names;
    const nlohmann::json file = nlohmann::json::parse(readFile(scene));
    for (const nlohmann::json& item : file.at("items"))
        if (item.at("kind") == "bone") names.push_back(item.at("name"));
    return names;
}

std::string guidePath() { return std::string(QM_SOURCE_DIR) + "/docs/rigging.md"; }

TEST(RiggingGuide, ItsCommandsPrintWhatItShows) {
    const std::vector<GuideStep> steps = guideSteps(readFile(guidePath()));
    TempDir dir;
    // The guide's commands run from the project's folder where they read its examples.
    std::filesystem::create_directory_symlink(std::string(QM_SOURCE_DIR) + "/examples", dir.file("examples"));
    int commands = 0;
    for (const GuideStep& step : steps) {
        SCOPED_TRACE("docs/rigging.md line " + std::to_string(step.line));
        if (!step.file.empty()) {
            writeFile(dir.file(step.file), step.text);
            continue;
        }
        ++commands;
        const ProcessResult result = runShell(step.command, dir.path());
        ASSERT_GE(result.exitCode, 0) << step.command;
        EXPECT_EQ(result.out + result.err, step.output) << step.command;
    }
    EXPECT_GE(commands, 6);

    // The session ends with the leg rigged as examples/leg.json has it, and its pictures.
    const ProcessResult fromGuide = runQuellomark({"run", dir.file("leg_rigged.json"), "--json", "-"});
    const ProcessResult fromExample =
        runQuellomark({"run", std::string(QM_SOURCE_DIR) + "/examples/leg.json", "--json", "-"});
    ASSERT_EQ(fromGuide.exitCode, 0) << fromGuide.err;
    EXPECT_EQ(fromGuide.out, fromExample.out);
    for (const char* picture : {"Hip_poses.png", "Hip_distance.png", "Hip_stretch_curve.png", "panel.png"})
        EXPECT_TRUE(isPng(dir.file(std::string("pictures/") + picture))) << picture;

    // The baked glTF of the last chapter reads back with the take's joints.
    const ProcessResult again = runQuellomark({"import", dir.file("take.gltf"), "--save", dir.file("again.json")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(boneNames(dir.file("again.json")), boneNames(dir.file("take.json")));
}

TEST(RiggingGuide, IsLinkedFromTheReadme) {
    EXPECT_NE(readFile(std::string(QM_SOURCE_DIR) + "/README.md").find("(docs/rigging.md)"), std::string::npos);
}

TEST(RunPictures, DrawsEveryPictureOfTheLeg) {
    TempDir dir;
    const ProcessResult result = runQuellomark({"run", std::string(QM_SOURCE_DIR) + "/examples/leg.json", "--json",
                                                dir.file("run.json"), "--pictures", dir.file("pictures")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(entriesOf(dir.file("pictures")),
              (std::vector<std::string>{"Hip_distance.png", "Hip_poses.png", "Hip_stretch_curve.png"}));
    struct Expected {
        const char* name;
        int width;
        int height;
    };
    for (const Expected& e : {Expected{"Hip_poses.png", 1400, 720}, Expected{"Hip_distance.png", 1200, 860},
                              Expected{"Hip_stretch_curve.png", 1200, 900}}) {
        const PictureFacts facts = readPicture(dir.file(std::string("pictures/") + e.name));
        ASSERT_TRUE(facts.read) << e.name;
        EXPECT_EQ(facts.width, e.width) << e.name;
        EXPECT_EQ(facts.height, e.height) << e.name;
        // Axes, lines, bands and text: a good part of the picture, in many colours.
        EXPECT_GT(facts.inkShare, 0.05) << e.name;
        EXPECT_GT(facts.colours, 50) << e.name;
        EXPECT_NE(result.err.find("wrote " + dir.file(std::string("pictures/") + e.name)), std::string::npos);
    }
}

// Item names become file names: nothing of them may lead out of the folder, and two instances
// never share a picture.
TEST(RunPictures, NamesFilesSafelyAfterAnyItem) {
    TempDir dir;
    std::string scene = readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json");
    const auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (std::size_t at = scene.find(from); at != std::string::npos; at = scene.find(from, at + to.size()))
            scene.replace(at, from.size(), to);
    };
    replaceAll("\"Shoulder\"", "\"../../Épaule/肩\"");
    // A second instance on the same root.
    const std::string handler = "{\"class\": \"ItemMotionHandler\", \"server\": \"Quellomark\", \"data\": []}";
    replaceAll("\"handlers\": [{", "\"handlers\": [" + handler + ", {");
    writeFile(dir.file("rig.json"), scene);
    std::filesystem::create_directory(dir.file("out"));
    const ProcessResult result = runQuellomark(
        {"run", dir.file("rig.json"), "--json", dir.file("run.json"), "--pictures", dir.file("out/pictures")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(entriesOf(dir.file("out")),
              (std::vector<std::string>{"pictures", "pictures/_Épaule_肩_2_distance.png",
                                        "pictures/_Épaule_肩_2_poses.png", "pictures/_Épaule_肩_2_stretch_curve.png",
                                        "pictures/_Épaule_肩_distance.png", "pictures/_Épaule_肩_poses.png"}))
        << result.err;
    // The first instance, without stored names, finds no controller: it has no stretch curve.
    EXPECT_NE(result.err.find("no stretch curve for"), std::string::npos) << result.err;
}

TEST(OptionsPicture, ScaleMakesTheImageSharper) {
    TempDir dir;
    const std::string scene = std::string(QM_SOURCE_DIR) + "/examples/leg.json";
    ASSERT_EQ(runQuellomark({"options", scene, "--item", "Hip", "--png", dir.file("one.png")}).exitCode, 0);
    ASSERT_EQ(
        runQuellomark({"options", scene, "--item", "Hip", "--png", dir.file("three.png"), "--scale", "3"}).exitCode, 0);
    const PictureFacts one = readPicture(dir.file("one.png"));
    const PictureFacts three = readPicture(dir.file("three.png"));
    EXPECT_EQ(three.width, 3 * one.width);
    EXPECT_EQ(three.height, 3 * one.height);
    EXPECT_NEAR(three.inkShare, one.inkShare, 0.05);
    for (const char* bad : {"0", "9", "1.5"})
        EXPECT_EQ(
            runQuellomark({"options", scene, "--item", "Hip", "--png", dir.file("x.png"), "--scale", bad}).exitCode, 2)
            << bad;
}

}  // namespace
}  // namespace qm_cli_test
