// The other commands: demo, info, curve, apply and options.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DemoCommand, WritesTheBakedSceneAndPictures) {
    TempDir dir;
    const std::string out = dir.file("demo");
    const ProcessResult result = runQuellomark({"demo", "--out", out});
    // ASSERT and not EXPECT: after a failed run the files read below may not be there, and err
    // tells why.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> expected{"demo_arm_baked.json", "distance.png", "poses.png", "stretch_curve.png",
                                            "view.html"};
    // Whole vectors are compared, so an extra entry, a missing one or another order fails; the
    // expected names are therefore kept in sorted order.
    EXPECT_EQ(entriesOf(out), expected);  // and no temporary files
    // The "wrote" lines go to standard error, as every command's do.
    for (const std::string& name : expected)
        EXPECT_TRUE(contains(result.err, "wrote " + out + "/" + name)) << name;
    for (const char* picture : {"distance.png", "poses.png", "stretch_curve.png"})
        EXPECT_TRUE(isPng(out + "/" + picture)) << picture;
    EXPECT_EQ(Json::parse(readFile(out + "/demo_arm_baked.json")).at("format"), "quellomark-scene");
    EXPECT_TRUE(readFile(out + "/view.html").starts_with("<!DOCTYPE html>"));
    // A row per frame, and the summary as the last line.
    EXPECT_TRUE(contains(result.out, "AngleArm1"));
    EXPECT_TRUE(contains(result.out, "capped"));
    const Json frames = Json::parse(readFile(demoScenePath())).at("frames");
    // Both ends of the range are frames of the shot, hence the + 1: frames 0 to 90 give "91
    // frames".
    const std::string summary =
        std::to_string(frames.at("last").get<int>() - frames.at("first").get<int>() + 1) + " frames";
    // The search from size - 2 steps over the newline that ends the output and finds the one
    // before the last line; one past it is where the summary must start. Were there a single line,
    // npos + 1 would wrap to 0, the start of the text.
    EXPECT_EQ(result.out.rfind(summary), result.out.rfind('\n', result.out.size() - 2) + 1) << result.out;
}

TEST(DemoCommand, WorksFromAnyDirectory) {
    TempDir dir;
    // Without --out the pictures go to quellomark_demo below the directory the command runs in,
    // here the temporary one, so the test leaves nothing in the source tree.
    const ProcessResult result = runQuellomark({"demo"}, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isPng(dir.file("quellomark_demo/poses.png")));
}

TEST(InfoCommand, ListsBothServers) {
    const ProcessResult result = runQuellomark({"info", QM_PLUGIN_PATH});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    int servers = 0;
    for (std::string line; std::getline(lines, line);) {
        // The blank after the class name keeps a longer name that begins the same way from
        // counting, and position 0 keeps out lines that mention the class further on.
        if ((line.rfind("ItemMotionHandler ", 0) == 0 || line.rfind("ItemMotionInterface ", 0) == 0) &&
            contains(line, "\"Quellomark\""))
            ++servers;
    }
    EXPECT_EQ(servers, 2) << result.out;
    EXPECT_TRUE(contains(result.out, "sync word     0x04121994")) << result.out;
    EXPECT_TRUE(contains(result.out, "version       3")) << result.out;
    EXPECT_TRUE(contains(result.out, "machine word  0x300")) << result.out;
}

// Names from the plug-in file are escaped once, as in every message: ESC shows as \x1b.
TEST(InfoCommand, EscapesControlCharactersInNamesOnce) {
    const ProcessResult result = runQuellomark({"info", QM_CONTROL_NAMES_PATH});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::string row;
    // If no line starts with "Test", row stays empty and the check below fails, printing the whole
    // output.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Test")) row = line;
    EXPECT_TRUE(row.starts_with(
        "Test\\x1b[2JProbe  \"Pro\\x1b[31mbe\\x07\"  0x409 \"Probe\\x1b tag\", 0x10000 \"Probe tag two\""))
        << result.out;
    // The raw ESC byte must be absent from all of the output, not only from the row checked above.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
}

// One line of the curve's CSV, its members in the order of the columns.
struct CurveRow {
    double distance;
    double angle1, angle2, offset2, offset3;
    std::string region;
};

// Reads the curve's CSV after checking its header; a change of column order must be made here and
// in CurveRow together. A wrong header is reported but does not stop the reading.
std::vector<CurveRow> readCurveCsv(const std::string& path) {
    std::istringstream lines(readFile(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "distance,AngleArm1,AngleArm2,ZPosArm2,ZPosArm3,region");
    std::vector<CurveRow> rows;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        // Reading a double stops at the comma, which the char then takes. The region is the last
        // cell and is text, so it is read as the rest of the line.
        CurveRow row;
        char comma = 0;
        cells >> row.distance >> comma >> row.angle1 >> comma >> row.angle2 >> comma >> row.offset2 >> comma >>
            row.offset3 >> comma;
        std::getline(cells, row.region);
        rows.push_back(row);
    }
    return rows;
}

TEST(CurveCommand, WritesAPictureAndValuesThatFitTheGeometry) {
    TempDir dir;
    // Only the bone lengths are passed on the command line; the two stretch values repeat the
    // command's defaults and must follow them if they change.
    const double len0 = 1.2, len1 = 0.8, autoStretch = 0.001, maxStretch = 0.4;
    const ProcessResult result = runQuellomark(
        {"curve", "--len0", "1.2", "--len1", "0.8", "--out", dir.file("curve.png"), "--csv", dir.file("curve.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isPng(dir.file("curve.png")));
    const std::vector<CurveRow> rows = readCurveCsv(dir.file("curve.csv"));
    // A fatal check, since rows.back() below needs at least one row.
    ASSERT_GT(rows.size(), 100u);

    // The settings are rounded to float and widened again, because 0.001 and 0.4 have no exact
    // float: the limit worked out from the plain doubles would differ slightly from the one the
    // plug-in reaches.
    const double a = static_cast<float>(autoStretch);
    const double m = static_cast<float>(maxStretch);
    const double chain = len0 + len1;
    // About 1.001 * 2 * 1.4 = 2.8028: the chain with its automatic stretch, lengthened by the
    // largest share allowed.
    const double farthest = (1.0 + a) * chain * (1.0 + m);
    EXPECT_GT(rows.back().distance, farthest);
    int capped = 0, bentByTheTriangle = 0;
    for (const CurveRow& row : rows) {
        const double d = row.distance;
        EXPECT_LE(row.angle1, 0.0) << d;
        EXPECT_GE(row.angle2, 0.0) << d;
        // The slack is for rounding: pi as a float is about 8.7e-8 above pi as a double.
        EXPECT_LE(row.angle2, std::numbers::pi + 1e-6) << d;
        // Rows within a millionth of the limit fall in neither branch, as rounding decides there
        // whether they are capped.
        if (d > farthest * (1 + 1e-6)) {
            ++capped;
            EXPECT_EQ(row.region, "capped");
            EXPECT_EQ(row.angle1, 0.0) << d;
            EXPECT_EQ(row.angle2, 0.0) << d;
            // The two bones share the largest lengthening equally.
            EXPECT_NEAR(row.offset2 + row.offset3, (1.0 + a) * chain * m, 1e-6) << d;
            // The sum is about 1.001 * 2 * 0.4 = 0.8008, so each offset is about 0.4004.
            EXPECT_NEAR(row.offset2, row.offset3, 1e-6) << d;
        } else if (d > std::fabs(len0 - len1) + 0.05 && d < 0.9 * chain) {
            // Well inside the reach the bones and the distance form a triangle; the bend is the
            // outer angle at the elbow.
            ++bentByTheTriangle;
            // The law of cosines. At d = 1.2 the cosine is (1.44 + 0.64 - 1.44) / 1.92 = 0.333,
            // the inner angle 1.231 and the bend 1.911. The branch's bounds, 0.45 to 1.8, keep the
            // argument inside -1 to 1.
            const double elbowInner = std::acos((len0 * len0 + len1 * len1 - d * d) / (2 * len0 * len1));
            // Only a bend above 1.5 radians, which here means d below about 1.49, is held to the
            // plain triangle; the straighter rows of this branch are checked for their offsets
            // alone.
            if (std::numbers::pi - elbowInner > 1.5) {
                EXPECT_NEAR(row.angle2, std::numbers::pi - elbowInner, 1e-5) << d;
                // The angle at the shoulder, between the first bone and the line to the target. At
                // d = 1.2 its cosine is 2.24 / 2.88 = 0.778, so angle1 is about -0.680.
                const double shoulderInner = std::acos((len0 * len0 + d * d - len1 * len1) / (2 * len0 * d));
                EXPECT_NEAR(row.angle1, -shoulderInner, 1e-5) << d;
            }
            // Compared exactly: well inside the reach the bones are not lengthened at all.
            EXPECT_EQ(row.offset2, 0.0) << d;
            EXPECT_EQ(row.offset3, 0.0) << d;
        }
    }
    // Without these counts the loop would also pass if no row ever entered a branch.
    EXPECT_GT(capped, 10);
    EXPECT_GT(bentByTheTriangle, 10);
}

// The plug-in binds bones of exactly its shortest length; the command must not refuse them.
TEST(CurveCommand, TakesTheShortestBonesThePluginBinds) {
    TempDir dir;
    const ProcessResult result =
        runQuellomark({"curve", "--len0", "1e-15", "--len1", "1e-15", "--csv", dir.file("curve.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "bones 1e-15 and 1e-15")) << result.out;
    // The newline pins "capped" as the last cell of a row: even at this size the curve runs on
    // past its limit.
    EXPECT_TRUE(contains(readFile(dir.file("curve.csv")), ",capped\n"));
}

// Settings up to the largest float reach the plug-in as they are; the report prints the limits in
// full, however many digits they take.
TEST(CurveCommand, ReportsLimitsOfEveryDigitCount) {
    TempDir dir;
    // The long number expected below is the exact decimal value of the double nearest to 1e100,
    // followed by four decimals.
    const ProcessResult result = runQuellomark({"curve", "--len0", "1e100", "--csv", dir.file("curve.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 1e100 + 1 is 1e100 in doubles, and the limb straightens at that length.
    EXPECT_TRUE(
        contains(result.out,
                 "limb straight at     "
                 "1000000000000000015902891109759918046836080856394528138978132755774783877217038106081346998585681"
                 "5104.0000\n"))
        << result.out;
}

TEST(CurveCommand, WritesItsDefaultPictureWhereItRuns) {
    TempDir dir;
    const ProcessResult result = runQuellomark({"curve"}, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isPng(dir.file("stretch_curve.png")));
    EXPECT_TRUE(contains(result.out, "capped beyond        2.8028")) << result.out;  // 2.002 x 1.4
}

// The stored data of one handler of the named item, as JSON text that callers search or parse
// again. An unknown item gives an empty text, which Json::parse rejects by throwing; an index past
// the item's handlers throws in at().
std::string handlerData(const Json& scene, const std::string& item, std::size_t index) {
    for (const Json& entry : scene.at("items"))
        if (entry.at("name") == item) return entry.at("handlers").at(index).at("data").dump();
    return {};
}

TEST(ApplyCommand, FindsTheControllerOnlyWhereTheSearchReaches) {
    TempDir dir;
    // Selected, the controller search starts at the top of the selection (the Shoulder), which
    // does not hold HandCtrl; with nothing selected it covers the whole scene.
    const ProcessResult selected = runQuellomark({"apply", demoScenePath(), "--item", "Shoulder", "--selected"});
    ASSERT_EQ(selected.exitCode, 0) << selected.err;
    EXPECT_TRUE(contains(selected.out, "controller    none")) << selected.out;
    // The selection narrows the search for the controller only: the end item is found all the
    // same.
    EXPECT_TRUE(contains(selected.out, "end item      \"Hand\"")) << selected.out;

    const ProcessResult notSelected = runQuellomark(
        {"apply", demoScenePath(), "--item", "Shoulder", "--not-selected", "--save", dir.file("applied.json")});
    ASSERT_EQ(notSelected.exitCode, 0) << notSelected.err;
    EXPECT_TRUE(contains(notSelected.out, "controller    \"HandCtrl\"")) << notSelected.out;
    EXPECT_TRUE(contains(notSelected.out, "1 (\"UpperArm\") and 0.8 (\"Forearm\")")) << notSelected.out;
    EXPECT_TRUE(contains(notSelected.out, "Shoulder/Quellomark (found)")) << notSelected.out;

    const Json saved = Json::parse(readFile(dir.file("applied.json")));
    // Handler 1 is the one whose data names the controller; the settings the options test reads
    // are in handler 0. Reading the saved file shows that the choice was stored and not just
    // printed.
    EXPECT_TRUE(contains(handlerData(saved, "Shoulder", 1), "\"HandCtrl\"")) << handlerData(saved, "Shoulder", 1);
}

TEST(OptionsCommand, OkStoresTheTypedValuesAndCancelKeepsThem) {
    TempDir dir;
    const ProcessResult ok = runQuellomark({"options", demoScenePath(), "--item", "Shoulder",
                                            "type:Max Stretch(0-1.0):0.25", "type:Auto Stretch(0-1.0):0.5", "ok",
                                            "--save", dir.file("ok.json"), "--png", dir.file("panel.png")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_TRUE(contains(ok.out, "closed with ok")) << ok.out;
    EXPECT_TRUE(contains(ok.out, "maxStretch    0.25")) << ok.out;
    EXPECT_TRUE(isPng(dir.file("panel.png")));
    // Binding the parsed value to a const reference keeps the temporary alive to the end of the
    // test.
    const Json& okData = Json::parse(handlerData(Json::parse(readFile(dir.file("ok.json"))), "Shoulder", 0));
    // Element 2 is the auto stretch and element 3 the max stretch, the reverse of the order typed
    // above.
    EXPECT_EQ(static_cast<float>(okData.at(2).at("float").get<double>()), 0.5f);
    EXPECT_EQ(static_cast<float>(okData.at(3).at("float").get<double>()), 0.25f);

    // This run starts from the demo scene again, not from ok.json, so the values typed before play
    // no part.
    const ProcessResult cancel =
        runQuellomark({"options", demoScenePath(), "--item", "Shoulder", "type:Max Stretch(0-1.0):0.25", "cancel",
                       "--save", dir.file("cancel.json")});
    ASSERT_EQ(cancel.exitCode, 0) << cancel.err;
    EXPECT_TRUE(contains(cancel.out, "closed with cancel")) << cancel.out;
    const Json& cancelData = Json::parse(handlerData(Json::parse(readFile(dir.file("cancel.json"))), "Shoulder", 0));
    // The scene's own 0.4 differs from the typed 0.25, so a cancel that stored the value would
    // show. The cast matters here: 0.4 read as a double is not equal to 0.4f.
    EXPECT_EQ(static_cast<float>(cancelData.at(3).at("float").get<double>()), 0.4f);
}

}  // namespace
}  // namespace qm_cli_test
