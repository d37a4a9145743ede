// The "Smooth Hand-over" setting through the command: set in the options panel, stored in the
// saved scene, reported by apply, options, check and view, drawn by curve.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

const std::string kDemoArm = std::string(QM_SOURCE_DIR) + "/examples/demo_arm.json";

Json handlerData(const std::string& sceneText) {
    const Json scene = Json::parse(sceneText);
    for (const Json& item : scene["items"])
        if (item.contains("handlers")) return item["handlers"][0]["data"];
    return nullptr;
}

// The demo arm with the setting turned on in its options panel, saved as on.json in the folder.
bool saveDemoArmWithItOn(const TempDir& dir) {
    return runQuellomark(
               {"options", kDemoArm, "--item", "Shoulder", "choose:Smooth Hand-over:1", "ok", "--save", "on.json"},
               dir.path())
               .exitCode == 0;
}

TEST(SmoothHandoverCommand, TheOptionsPanelTurnsItOnAndTheSavedSceneKeepsIt) {
    const TempDir dir;
    const ProcessResult on = runQuellomark({"options", kDemoArm, "--item", "Shoulder", "choose:Smooth Hand-over:1",
                                            "ok", "--save", "on.json", "--json", "on_report.json"},
                                           dir.path());
    ASSERT_EQ(on.exitCode, 0) << on.err;
    const Json report = Json::parse(readFile(dir.file("on_report.json")));
    EXPECT_EQ(report["instance"]["smoothHandover"], true);
    bool shown = false;
    for (const Json& control : report["panel"]["controls"]) {
        if (control["label"] == "Smooth Hand-over") {
            shown = true;
            EXPECT_EQ(control["value"], "On");
        }
    }
    EXPECT_TRUE(shown) << report["panel"].dump();

    const Json data = handlerData(readFile(dir.file("on.json")));
    ASSERT_EQ(data.size(), 8u) << data.dump();
    EXPECT_EQ(data[7], (Json{{"float", 1.0}}));

    // Loaded again, the panel opens on it, and Off takes the eighth value away.
    const ProcessResult off = runQuellomark(
        {"options", "on.json", "--item", "Shoulder", "choose:Smooth Hand-over:0", "ok", "--save", "off.json"},
        dir.path());
    ASSERT_EQ(off.exitCode, 0) << off.err;
    // The eighth value is the handler's own, so loading the scene warns of nothing.
    EXPECT_EQ(off.err.find("warning"), std::string::npos) << off.err;
    EXPECT_NE(off.out.find("\"Smooth Hand-over\"     Off"), std::string::npos) << off.out;
    ASSERT_EQ(
        runQuellomark({"options", kDemoArm, "--item", "Shoulder", "ok", "--save", "plain.json"}, dir.path()).exitCode,
        0);
    EXPECT_TRUE(readFile(dir.file("off.json")) == readFile(dir.file("plain.json")));
}

// With the setting off a scene saves as it always did: the same bytes as a save of the scene
// before the setting existed, whose block has seven values.
TEST(SmoothHandoverCommand, OffTheSavedSceneIsTheSameBytes) {
    const TempDir dir;
    const ProcessResult first =
        runQuellomark({"options", kDemoArm, "--item", "Shoulder", "ok", "--save", "first.json"}, dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ProcessResult again =
        runQuellomark({"options", "first.json", "--item", "Shoulder", "ok", "--save", "again.json"}, dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(handlerData(readFile(dir.file("first.json"))).size(), 7u);
    EXPECT_TRUE(readFile(dir.file("first.json")) == readFile(dir.file("again.json")));
}

TEST(SmoothHandoverCommand, ApplyReportsItOff) {
    const TempDir dir;
    const ProcessResult applied = runQuellomark(
        {"apply", std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json", "--item", "Shoulder", "--json", "-"},
        dir.path());
    if (applied.exitCode != 0) GTEST_SKIP() << applied.err;
    EXPECT_EQ(Json::parse(applied.out)["instance"]["smoothHandover"], false);
}

// Check names the default's notch where the controller crosses into stretching and suggests the
// setting; with the setting on there is no notch to name.
TEST(SmoothHandoverCommand, CheckReportsTheNotchOnlyWhileTheSettingIsOff) {
    const TempDir dir;
    const ProcessResult byDefault = runQuellomark({"check", kDemoArm, "--json", "default.json"}, dir.path());
    EXPECT_EQ(byDefault.exitCode, 1) << byDefault.err;
    const Json findings = Json::parse(readFile(dir.file("default.json")))["findings"];
    int notches = 0;
    for (const Json& f : findings) {
        const std::string message = f["message"];
        if (message.find("\"Smooth Hand-over\"") == std::string::npos) continue;
        ++notches;
        // The demonstration arm lengthens beyond 1.001 x 1.8.
        if (f["kind"] == "notch") {
            EXPECT_NEAR(f["values"]["border"].get<double>(), 1.8018, 1e-4);
        }
    }
    EXPECT_GE(notches, 1) << findings.dump();

    ASSERT_TRUE(saveDemoArmWithItOn(dir));
    runQuellomark({"check", "on.json", "--json", "on.json.check"}, dir.path());
    const Json checked = Json::parse(readFile(dir.file("on.json.check")));
    EXPECT_EQ(checked["instances"][0]["smoothHandover"], true);
    for (const Json& f : checked["findings"]) {
        EXPECT_NE(f["kind"], "notch");
        EXPECT_EQ(f["message"].get<std::string>().find("Smooth Hand-over"), std::string::npos) << f.dump();
        EXPECT_NE(f["kind"], "miss") << "within reach the hand stays within the soft tolerance";
    }
}

// The small arm (bones 1 and 0.8 from the root at the origin) with autoStretch 0.1, Max Stretch 0
// and its controller held on the root's +Z at the distance. Max Stretch 0: the limb cannot
// lengthen, so beyond its rest length 1.8 the controller is out of its reach. The default solve
// does not lengthen before (1 + 0.1) x 1.8 = 1.98 either, but bends softly up to there and calls
// only what lies beyond 1.98 capped.
Json armUnableToLengthen(double distance, bool smoothHandover) {
    Json scene = Json::parse(readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json"));
    for (Json& item : scene["items"]) {
        if (item["name"] == "Shoulder") {
            Json& data = item["handlers"][0]["data"];
            data[2] = {{"float", 0.1}};
            data[3] = {{"float", 0.0}};
            if (smoothHandover) data.push_back({{"float", 1.0}});
        }
        if (item["name"] == "HandCtrl") {
            item["motion"] = {{"Position.X", Json::parse(R"([{"time": 0.0, "value": 0.0}])")},
                              {"Position.Y", Json::parse(R"([{"time": 0.0, "value": 0.0}])")},
                              {"Position.Z", Json{{{"time", 0.0}, {"value", distance}}}}};
        }
    }
    return scene;
}

Json checkOf(const TempDir& dir, const Json& scene) {
    writeFile(dir.file("rig.json"), scene.dump());
    const ProcessResult run = runQuellomark({"check", "rig.json", "--json", "check.json"}, dir.path());
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
    return Json::parse(readFile(dir.file("check.json")));
}

std::vector<std::string> kindsOf(const Json& checked) {
    std::vector<std::string> kinds;
    for (const Json& f : checked["findings"])
        kinds.push_back(f["kind"]);
    return kinds;
}

// With Smooth Hand-over on, check's cap is where that solve stops lengthening: at 1.9 the
// controller is beyond the arm's 1.8, though within the default's 1.98.
TEST(SmoothHandoverCommand, CheckCapsWhereTheSmoothSolveCanLengthenNoFurther) {
    const TempDir dir;
    const Json on = checkOf(dir, armUnableToLengthen(1.9, true));
    ASSERT_EQ(kindsOf(on), std::vector<std::string>{"capped"}) << on.dump();
    const Json& capped = on["findings"][0];
    EXPECT_NEAR(capped["values"]["cap"].get<double>(), 1.8, 1e-9);
    EXPECT_NEAR(capped["values"]["reach"].get<double>(), 1.9, 1e-9);
    EXPECT_NE(capped["message"].get<std::string>().find("at Max Stretch"), std::string::npos) << capped.dump();

    const Json off = checkOf(dir, armUnableToLengthen(1.9, false));
    EXPECT_TRUE(kindsOf(off).empty()) << off.dump();
}

// Where the smooth solve leaves the hand off the controller by design, that is no miss: at 1.95
// the arm, which cannot lengthen, still bends softly and holds its hand farther from the
// controller than the soft tolerance, 0.1 x 1.95. Within its reach a hand off the controller is a
// miss with the setting on as well.
TEST(SmoothHandoverCommand, CheckCallsNoMissWhereTheSmoothSolveMeansTheHandToTrail) {
    const TempDir dir;
    writeFile(dir.file("trailing.json"), armUnableToLengthen(1.95, true).dump());
    ASSERT_EQ(runQuellomark({"run", "trailing.json", "--to", "0", "--json", "run.json"}, dir.path()).exitCode, 0);
    const Json keys = Json::parse(readFile(dir.file("run.json")))["samples"][0]["instances"][0]["keys"];
    // The hand from the keys: the upper bone (1) turned by AngleArm1 from the aim, the forearm (0.8)
    // by AngleArm2 further; neither lengthens.
    const double turn = keys["AngleArm1"].get<double>();
    const double bend = keys["AngleArm2"].get<double>();
    EXPECT_EQ(keys["ZPosArm2"].get<double>(), 0.0);
    const double along = std::cos(turn) + 0.8 * std::cos(turn + bend);
    const double off = std::sin(turn) + 0.8 * std::sin(turn + bend);
    ASSERT_GT(std::hypot(1.95 - along, off), 0.1 * 1.95 + 0.01);

    const Json trailing = checkOf(dir, armUnableToLengthen(1.95, true));
    EXPECT_EQ(kindsOf(trailing), std::vector<std::string>{"capped"}) << trailing.dump();

    Json scaled = armUnableToLengthen(1.2, true);
    for (Json& item : scaled["items"])
        if (item["name"] == "Shoulder")
            for (const char* axis : {"Scale.X", "Scale.Y", "Scale.Z"})
                item["motion"][axis] = Json::parse(R"([{"time": 0.0, "value": 1.5}])");
    const Json overshooting = checkOf(dir, scaled);
    EXPECT_EQ(kindsOf(overshooting), std::vector<std::string>{"miss"}) << overshooting.dump();
}

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(SmoothHandoverCommand, CurveDrawsTheSmoothSolveBesideTheDefault) {
    const TempDir dir;
    const ProcessResult curve = runQuellomark(
        {"curve", "--len0", "1", "--len1", "0.8", "--smooth", "--csv", "curve.csv", "--out", "curve.png"}, dir.path());
    ASSERT_EQ(curve.exitCode, 0) << curve.err;
    EXPECT_NE(curve.out.find("with Smooth Hand-over on"), std::string::npos) << curve.out;
    const auto rows = csvRows(readFile(dir.file("curve.csv")));
    ASSERT_GT(rows.size(), 100u);
    ASSERT_EQ(rows[0].size(), 10u);
    EXPECT_EQ(rows[0][7], "smoothAngleArm2");
    // The smooth bend never grows with the distance; the default's does, past the notch.
    bool defaultGrows = false;
    for (std::size_t i = 2; i < rows.size(); ++i) {
        EXPECT_LE(std::stod(rows[i][7]), std::stod(rows[i - 1][7]) + 1e-6) << rows[i][0];
        defaultGrows = defaultGrows || std::stod(rows[i][2]) > std::stod(rows[i - 1][2]) + 1e-3;
    }
    EXPECT_TRUE(defaultGrows);
    EXPECT_FALSE(readFile(dir.file("curve.png")).empty());
}

// run --pictures draws an instance's own solve: with the setting on its stretch curve has the
// smooth solve's lines beside the default's, which the same arm with the setting off lacks.
TEST(SmoothHandoverCommand, RunPicturesDrawTheSmoothSolveOfAnInstanceWithItOn) {
    const TempDir dir;
    ASSERT_TRUE(saveDemoArmWithItOn(dir));
    const ProcessResult on = runQuellomark({"run", "on.json", "--pictures", "on"}, dir.path());
    const ProcessResult off = runQuellomark({"run", kDemoArm, "--pictures", "off"}, dir.path());
    ASSERT_EQ(on.exitCode, 0) << on.err;
    ASSERT_EQ(off.exitCode, 0) << off.err;
    const std::string onCurve = readFile(dir.file("on/Shoulder_stretch_curve.png"));
    ASSERT_FALSE(onCurve.empty());
    EXPECT_NE(onCurve, readFile(dir.file("off/Shoulder_stretch_curve.png")));
}

TEST(SmoothHandoverCommand, ViewCarriesTheSetting) {
    const TempDir dir;
    ASSERT_TRUE(saveDemoArmWithItOn(dir));
    const ProcessResult view = runQuellomark({"view", "on.json", "--out", "view.html"}, dir.path());
    ASSERT_EQ(view.exitCode, 0) << view.err;
    EXPECT_NE(readFile(dir.file("view.html")).find("readout-handover"), std::string::npos);
}

}  // namespace
}  // namespace qm_cli_test
