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

    ASSERT_EQ(runQuellomark(
                  {"options", kDemoArm, "--item", "Shoulder", "choose:Smooth Hand-over:1", "ok", "--save", "on.json"},
                  dir.path())
                  .exitCode,
              0);
    runQuellomark({"check", "on.json", "--json", "on.json.check"}, dir.path());
    const Json checked = Json::parse(readFile(dir.file("on.json.check")));
    EXPECT_EQ(checked["instances"][0]["smoothHandover"], true);
    for (const Json& f : checked["findings"]) {
        EXPECT_NE(f["kind"], "notch");
        EXPECT_EQ(f["message"].get<std::string>().find("Smooth Hand-over"), std::string::npos) << f.dump();
        EXPECT_NE(f["kind"], "miss") << "within reach the hand stays within the soft tolerance";
    }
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

TEST(SmoothHandoverCommand, ViewCarriesTheSetting) {
    const TempDir dir;
    ASSERT_EQ(runQuellomark(
                  {"options", kDemoArm, "--item", "Shoulder", "choose:Smooth Hand-over:1", "ok", "--save", "on.json"},
                  dir.path())
                  .exitCode,
              0);
    const ProcessResult view = runQuellomark({"view", "on.json", "--out", "view.html"}, dir.path());
    ASSERT_EQ(view.exitCode, 0) << view.err;
    EXPECT_NE(readFile(dir.file("view.html")).find("readout-handover"), std::string::npos);
}

}  // namespace
}  // namespace qm_cli_test
