// `quellomark run` on the demonstration scene, checked against the geometry of the tracked items
// and the scene's own settings rather than against the solver's formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "tracked_vectors.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

// What the demonstration scene file itself says about the rig.
struct DemoRig {
    double restChain = 0;  // upper arm + forearm rest lengths
    double autoStretch = 0;  // as stored: single precision
    // Extra reach as a share of the scaled chain: the reach check below takes scaledChain * (1 +
    // maxStretch) as the farthest distance at which the hand still has to meet the controller.
    double maxStretch = 0;
    double stretch = 0;  // the Stretch channel's one key
    int frameCount = 0;
    double fps = 0;
};

// Returns a pointer into `list`, so the result lives only as long as that document. The first
// match wins, an entry without a name counts as "", and an absent name gives nullptr. The callers
// here dereference the result at once, so they may ask only for names the scene has.
const Json* findNamed(const Json& list, const std::string& name) {
    for (const Json& entry : list)
        if (entry.value("name", "") == name) return &entry;
    return nullptr;
}

// Reads the expected numbers straight from the scene file, so the checks follow it when its
// settings change. The layout is fixed, though: the settings come from Shoulder's first handler,
// entries 2 and 3 of its data, and Stretch from the envelope group on the same item.
DemoRig readDemoRig() {
    const Json scene = Json::parse(readFile(demoScenePath()));
    DemoRig rig;
    rig.fps = scene.at("fps").get<double>();
    // Both end frames are evaluated, hence the + 1: frames 0 to 90 are 91 samples.
    rig.frameCount = scene.at("frames").at("last").get<int>() - scene.at("frames").at("first").get<int>() + 1;
    const Json& items = scene.at("items");
    rig.restChain = findNamed(items, "UpperArm")->at("restLength").get<double>() +
                    findNamed(items, "Forearm")->at("restLength").get<double>();
    const Json& shoulder = *findNamed(items, "Shoulder");
    const Json& data = shoulder.at("handlers").at(0).at("data");
    // The round trip through float drops the digits that single precision can't hold, so the
    // expected reach is worked out from the same rounded setting as the stored one.
    rig.autoStretch = static_cast<float>(data.at(2).at("float").get<double>());
    rig.maxStretch = static_cast<float>(data.at(3).at("float").get<double>());
    const Json& group = *findNamed(shoulder.at("groups"), "Quellomark");
    const Json& stretchKeys = findNamed(group.at("envelopes"), "Stretch")->at("keys");
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a DemoRig. With no key at all, the at(0) below throws.
    EXPECT_EQ(stretchKeys.size(), 1u) << "the checks below assume a constant Stretch";
    rig.stretch = stretchKeys.at(0).at("value").get<double>();
    return rig;
}

// Flag and value pairs for five items. The run of the saved scene passes the same list, which it
// must for its JSON to match the first run's byte for byte.
const std::vector<std::string> kTracked{"--track", "Shoulder", "--track", "UpperArm", "--track",
                                        "Forearm", "--track",  "Hand",    "--track",  "HandCtrl"};

// Runs the demonstration scene once and shares the results among the tests, which only read them.
// The tests may therefore run in any order, and one that changed `document` or `text` would break
// that.
class DemoRunTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before anything can fail. If the run below fails, the ASSERT returns early with
        // `text` and `document` still null, which the deletes in TearDownTestSuite accept.
        dir = new TempDir;
        std::vector<std::string> args{"run",    demoScenePath(),        "--json", dir->file("run.json"),
                                      "--save", dir->file("saved.json")};
        args.insert(args.end(), kTracked.begin(), kTracked.end());
        const ProcessResult result = runQuellomark(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The raw text is kept beside the parsed document because SavedSceneGivesTheSameJson
        // compares characters, not values.
        text = new std::string(readFile(dir->file("run.json")));
        document = new Json(Json::parse(*text));
    }
    static void TearDownTestSuite() {
        delete document;
        delete text;
        delete dir;
    }

    static TempDir* dir;
    static std::string* text;
    static Json* document;
};

TempDir* DemoRunTest::dir = nullptr;
std::string* DemoRunTest::text = nullptr;
Json* DemoRunTest::document = nullptr;

TEST_F(DemoRunTest, CoversTheScenesFramesAtItsRate) {
    const DemoRig rig = readDemoRig();
    const Json& doc = *document;
    EXPECT_EQ(doc.at("format"), "quellomark-run");
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(doc.at("fps").get<double>(), rig.fps);
    const Json& samples = doc.at("samples");
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(rig.frameCount));
    // The index doubles as the frame number, so the expected times hold only while the scene
    // starts at frame 0. The equality is exact: frame 1 at 30 fps must be the double nearest 1/30,
    // with no drift from adding up steps.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Frame times exactly as the scene's keys hold them.
        EXPECT_EQ(samples[i].at("time").get<double>(), static_cast<double>(i) / rig.fps) << i;
        ASSERT_EQ(samples[i].at("instances").size(), 1u);
        EXPECT_EQ(samples[i].at("instances")[0].at("item"), "Shoulder");
        EXPECT_EQ(samples[i].at("tracked").size(), 5u);
    }
}

// Sorts the samples by whether the controller lies within the farthest reach, and applies a
// different check to each kind. Only tracked positions and scene settings go into it, not the keys
// the run reports.
TEST_F(DemoRunTest, HandReachesTheControllerWhereverItCan) {
    const DemoRig rig = readDemoRig();
    int capped = 0;
    int reached = 0;
    for (const Json& sample : document->at("samples")) {
        const Json& tracked = sample.at("tracked");
        const V3 root = vec(tracked.at("Shoulder"));
        const V3 hand = vec(tracked.at("Hand"));
        const V3 target = vec(tracked.at("HandCtrl"));
        const double distance = length(target - root);
        // Say Stretch is 1, autoStretch 0.01, maxStretch 0.5 and the rest chain 1. The scaled
        // chain is then 1.01 and the farthest reach 1.515.
        const double scaledChain = (rig.stretch + rig.autoStretch) * rig.restChain;
        const double farthest = scaledChain * (1.0 + rig.maxStretch);
        const double time = sample.at("time").get<double>();
        if (distance > farthest) {
            ++capped;
            // Out of reach: the straight limb points at the controller, as long as it may get.
            EXPECT_LT(angleBetween(hand - root, target - root), 1e-5) << time;
            // The first term has no autoStretch in it, so a capped hand stops slightly short of
            // `farthest`: with the numbers above at 1 + 0.505 = 1.505, not 1.515.
            EXPECT_NEAR(length(hand - root), rig.stretch * rig.restChain + scaledChain * rig.maxStretch, 1e-4) << time;
        } else {
            ++reached;
            // The hand may miss by the autoStretch share of the distance, or of the rest chain
            // when the controller is nearer than that. With autoStretch 0.01, a rest chain of 1
            // and a distance of 1.2 the limit is 0.0121, including the 1e-4 for rounding.
            const double tolerance = rig.autoStretch * std::max(distance, rig.restChain) + 1e-4;
            EXPECT_LE(length(hand - target), tolerance) << time;
        }
    }
    // The demonstration shows both cases.
    EXPECT_GT(capped, 0);
    // Without these two counts a changed scene could leave one branch unvisited, and the test
    // would pass without having checked it.
    EXPECT_GT(reached, 0);
}

TEST_F(DemoRunTest, KeysDescribeThePoseTheRigTakes) {
    for (const Json& sample : document->at("samples")) {
        const Json& tracked = sample.at("tracked");
        // An item's position is the joint at its near end, so UpperArm gives the shoulder, Forearm
        // the elbow and Hand the wrist. The differences between them are the bones.
        const V3 shoulderJoint = vec(tracked.at("UpperArm"));
        const V3 elbow = vec(tracked.at("Forearm"));
        const V3 wrist = vec(tracked.at("Hand"));
        const Json& keys = sample.at("instances")[0].at("keys");
        const double time = sample.at("time").get<double>();
        // The bend at the elbow is the angle between the two bones' directions.
        EXPECT_NEAR(angleBetween(elbow - shoulderJoint, wrist - elbow), std::fabs(keys.at("AngleArm2").get<double>()),
                    1e-4)
            << time;
        // The first angle has to stay between -pi and 0. For the elbow only the size of the angle
        // is compared above, so its sign is not checked here.
        EXPECT_LE(keys.at("AngleArm1").get<double>(), 0.0) << time;
        EXPECT_GE(keys.at("AngleArm1").get<double>(), -std::numbers::pi) << time;
        // The lengthened bones span the joints.
        const DemoRig rig = readDemoRig();
        // The two ZPos keys are lengths added to the rest chain. With a rest chain of 1 and keys
        // of 0.1 and 0.05, the bones must measure 1.15 together. Only the sum is checked, not how
        // it is shared between the bones.
        EXPECT_NEAR(length(elbow - shoulderJoint) + length(wrist - elbow),
                    rig.restChain + keys.at("ZPosArm2").get<double>() + keys.at("ZPosArm3").get<double>(), 1e-5)
            << time;
    }
}

TEST_F(DemoRunTest, RootTurnsItsZAxisTowardsTheController) {
    for (const Json& sample : document->at("samples")) {
        const Json& rotation = sample.at("instances")[0].at("rotation");
        // The angles are in radians. Heading 0 and pitch 0 give the axis (0, 0, 1), heading pi/2
        // gives (1, 0, 0), and pitch pi/2 gives (0, -1, 0). Bank is left out because a turn about
        // the Z axis does not move that axis.
        const double h = rotation.at("heading").get<double>();
        const double p = rotation.at("pitch").get<double>();
        // Heading turns +Z towards +X and pitch turns it towards -Y.
        const V3 axis{std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)};
        const Json& tracked = sample.at("tracked");
        EXPECT_LT(angleBetween(axis, vec(tracked.at("HandCtrl")) - vec(tracked.at("Shoulder"))), 1e-5)
            << sample.at("time");
    }
}

// The saved scene already carries the baked keys and the instance. Running it again must neither
// add a second instance nor let the old keys alter the result, or the text would differ.
TEST_F(DemoRunTest, SavedSceneGivesTheSameJson) {
    std::vector<std::string> args{"run", dir->file("saved.json"), "--json", dir->file("again.json")};
    args.insert(args.end(), kTracked.begin(), kTracked.end());
    const ProcessResult result = runQuellomark(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir->file("again.json")), *text);
}

TEST_F(DemoRunTest, SavedSceneHoldsTheBakedKeysAndTheInstance) {
    const Json saved = Json::parse(readFile(dir->file("saved.json")));
    const Json& shoulder = *findNamed(saved.at("items"), "Shoulder");
    const Json& envelopes = findNamed(shoulder.at("groups"), "Quellomark")->at("envelopes");
    const Json& samples = document->at("samples");
    for (const char* name : {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3"}) {
        const Json& keys = findNamed(envelopes, name)->at("keys");
        // This has to stop the test on a mismatch, since the loop indexes `samples` by the key's
        // position and an index past the end of a const array is undefined.
        ASSERT_EQ(keys.size(), samples.size()) << name;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // A plain key is the pair [time, value].
            EXPECT_EQ(keys[i].at(0).get<double>(), samples[i].at("time").get<double>()) << name;
            // Exact equality is intended: the value baked into the scene and the value reported in
            // the run must be the same double after both have been written and read as text.
            EXPECT_EQ(keys[i].at(1).get<double>(), samples[i].at("instances")[0].at("keys").at(name).get<double>())
                << name;
        }
    }
    const Json& handlers = shoulder.at("handlers");
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_EQ(handlers[0].at("server"), "Quellomark");
    EXPECT_EQ(handlers[0].at("data").size(), 7u);
}

// One set of range options and the exact sample times it has to produce. `name` also becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
struct RangeCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<double> times;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RunRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(RunRangeTest, EvaluatesExactlyTheseTimes) {
    // With "-" the JSON goes to standard output, which is parsed whole below, so any other text
    // printed there would make the parse throw.
    std::vector<std::string> args{"run", demoScenePath(), "--json", "-"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ProcessResult result = runQuellomark(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json document = Json::parse(result.out);
    std::vector<double> times;
    for (const Json& sample : document.at("samples"))
        times.push_back(sample.at("time").get<double>());
    // Compares doubles exactly, so times reached by repeated adding would fail: 0.5 plus 0.1 three
    // times ends just below 0.8, not at the 0.8 that the Rate case lists.
    EXPECT_EQ(times, GetParam().times);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RunRangeTest,
    testing::Values(
        RangeCase{"Rate", {"--from", "0.5", "--to", "1", "--fps", "10"}, {0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
        RangeCase{"Step", {"--from", "0", "--to", "1", "--step", "0.25"}, {0.0, 0.25, 0.5, 0.75, 1.0}},
        RangeCase{"StepPastTheEnd", {"--from", "1", "--to", "2", "--step", "0.4"}, {1.0, 1.4, 1.8}},
        RangeCase{"OneTime", {"--from", "2", "--to", "2"}, {2.0}},
        RangeCase{"SceneRateFromATime", {"--from", "2.9"}, {87.0 / 30, 88.0 / 30, 89.0 / 30, 90.0 / 30}},
        // Off a frame, the times keep the start's offset: frames 0.3, 1.3 and 2.3 at 30 fps.
        RangeCase{"SceneRateFromBetweenFrames", {"--from", "0.01", "--to", "0.1"}, {0.3 / 30, 1.3 / 30, 2.3 / 30}},
        RangeCase{"RateFromBetweenFrames", {"--from", "0.05", "--to", "0.3", "--fps", "10"}, {0.05, 0.15, 0.25}},
        RangeCase{"NegativeTimes", {"--from", "-0.2", "--to", "0", "--fps", "10"}, {-0.2, -0.1, 0.0}}),
    [](const testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

// The document for the demonstration's first frames, checked in. Its fields were checked by eye
// against docs/run-json.md: the head, one sample per frame 0 to 3 at 1/30 s, the one instance on
// "Shoulder" with its rotation and four keys, and the tracked "Hand". A change to the solver, the
// stand-in host or the layout shows here; update the file only once the new one is checked again.
TEST(CliGoldenRun, JsonOfTheDemosFirstFramesIsAsCheckedIn) {
    const ProcessResult result =
        runQuellomark({"run", demoScenePath(), "--from", "0", "--to", "0.1", "--track", "Hand", "--json", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string golden =
        readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/golden/run_demo_arm_first_frames.json");
    // Checked first, so that an absent file is reported as such and not as a difference over the
    // whole document.
    ASSERT_FALSE(golden.empty()) << "the golden file is missing";
    EXPECT_EQ(result.out, golden);
}

TEST(RunWithoutController, ReportsNoKeysAndTheRootsOwnRotation) {
    TempDir dir;
    Json scene = Json::parse(readFile(demoScenePath()));
    // Renaming the item in a copy of the scene leaves the rig with no item of the name it looks
    // for, while the item itself and its motion stay in place.
    for (Json& item : scene.at("items"))
        if (item.at("name") == "HandCtrl") item["name"] = "Elsewhere";
    writeFile(dir.file("lost.json"), scene.dump());

    const ProcessResult result = runQuellomark({"run", dir.file("lost.json"), "--to", "0.1", "--json", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json document = Json::parse(result.out);
    // A lost controller is not an error: the run exits with 0 and still gives a sample for each of
    // frames 0 to 3. The keys are present but null, so a reader can tell "no value" from a value
    // of 0.
    ASSERT_EQ(document.at("samples").size(), 4u);
    for (const Json& sample : document.at("samples")) {
        const Json& instance = sample.at("instances").at(0);
        for (const char* name : {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3"})
            EXPECT_TRUE(instance.at("keys").at(name).is_null()) << name;
        for (const char* angle : {"heading", "pitch", "bank"})
            EXPECT_EQ(instance.at("rotation").at(angle), 0.0);
    }
}

// The instances come in the host's evaluation order, a parent's before its child's whatever the
// order they were applied in, and each item counts its own instances.
TEST(RunInstances, ComeInEvaluationOrderNumberedPerItem) {
    // The child is given its instance first and the parent second, the reverse of the order
    // expected in the run. The file names are relative and resolve because each command runs in
    // the temporary folder.
    TempDir dir;
    const ProcessResult child =
        runQuellomark({"apply", demoScenePath(), "--item", "UpperArm", "--save", "child.json"}, dir.path());
    ASSERT_EQ(child.exitCode, 0) << child.err;
    const ProcessResult parent =
        runQuellomark({"apply", "child.json", "--item", "Shoulder", "--save", "both.json"}, dir.path());
    ASSERT_EQ(parent.exitCode, 0) << parent.err;
    const ProcessResult run = runQuellomark({"run", "both.json", "--to", "0", "--json", "-"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json document = Json::parse(run.out);
    std::vector<std::pair<std::string, int>> listed;
    for (const Json& instance : document.at("samples").at(0).at("instances"))
        listed.emplace_back(instance.at("item").get<std::string>(), instance.at("index").get<int>());
    // The demonstration scene already has one instance on Shoulder, so applying another gives
    // indices 0 and 1 there, while the count for UpperArm starts again at 0.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"Shoulder", 0}, {"Shoulder", 1}, {"UpperArm", 0}}));
}

TEST(RunTable, ShowsOneRowPerTimeWithTrackedPositions) {
    const ProcessResult result =
        runQuellomark({"run", demoScenePath(), "--from", "0", "--to", "0.1", "--track", "HandCtrl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines;
    // Takes only lines that end in a newline: "a\nb\n" gives two lines with no empty one after
    // them, and text after the last newline would be dropped.
    for (std::size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 5u) << result.out;  // a header and frames 0 to 3
    EXPECT_NE(lines[0].find("AngleArm1"), std::string::npos);
    EXPECT_NE(lines[0].find("HandCtrl.x"), std::string::npos);
    // Frame 0 of the controller's path closes the first row.
    std::vector<std::string> cells;
    for (std::size_t start = lines[1].find_first_not_of(' '); start != std::string::npos;) {
        const std::size_t end = lines[1].find(' ', start);
        // For the last cell `end` is npos, and the oversized count makes substr take the rest of
        // the line.
        cells.push_back(lines[1].substr(start, end - start));
        start = end == std::string::npos ? end : lines[1].find_first_not_of(' ', end);
    }
    // Needed before the iterator arithmetic below, which would step in front of the vector's start
    // with fewer than three cells. Counting from the end keeps the check independent of the
    // columns before it.
    ASSERT_GE(cells.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(cells.end() - 3, cells.end()),
              (std::vector<std::string>{"0.3000", "0.5000", "1.0000"}));
}

// Splits at runs of spaces, so the padding that aligns the columns gives no empty words: "  0.5  1
// " becomes "0.5" and "1". An empty or blank line gives no words.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t start = line.find_first_not_of(' '); start != std::string::npos;) {
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return words;
}

// Longer than the rows the table holds back to size its columns, so most rows print as they come.
TEST(RunTable, ALongRunShowsEveryTimeAsTheJsonHasIt) {
    const std::vector<std::string> range{"--from", "0", "--to", "3", "--fps", "2000", "--track", "HandCtrl"};
    std::vector<std::string> tableArgs{"run", demoScenePath()};
    tableArgs.insert(tableArgs.end(), range.begin(), range.end());
    // Copied from the table's arguments, so both runs evaluate the same times and row i can be
    // compared with sample i.
    std::vector<std::string> jsonArgs = tableArgs;
    jsonArgs.insert(jsonArgs.end(), {"--json", "-"});
    const ProcessResult table = runQuellomark(tableArgs);
    const ProcessResult json = runQuellomark(jsonArgs);
    ASSERT_EQ(table.exitCode, 0) << table.err;
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json samples = Json::parse(json.out).at("samples");
    // Three seconds at 2000 fps are 6000 steps, and the starting time makes 6001.
    ASSERT_EQ(samples.size(), 6001u);

    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = table.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(table.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), samples.size() + 1);
    // The JSON gives the rotation in radians and the table shows it in degrees.
    const double degreesPerRadian = 180.0 / std::numbers::pi;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::vector<std::string> cells = wordsOf(lines[i + 1]);
        // The fixed count backs the indices below: cell 0 is the time, cell 3 the heading and cell
        // 12, the last, the controller's z. A new column would shift them.
        ASSERT_EQ(cells.size(), 13u) << lines[i + 1];
        // The demo's numbers fit the widths the first rows set: the columns stay straight.
        ASSERT_EQ(lines[i + 1].size(), lines[0].size()) << lines[i + 1];
        const Json& sample = samples[i];
        // Each cell within half a unit of its last digit.
        EXPECT_NEAR(std::stod(cells[0]), sample.at("time").get<double>(), 0.5e-4) << lines[i + 1];
        // Three decimals allow an error of 0.0005 from rounding. The extra 1e-9 covers
        // floating-point noise when a value falls almost exactly halfway between two printed ones.
        EXPECT_NEAR(std::stod(cells[3]),
                    sample.at("instances").at(0).at("rotation").at("heading").get<double>() * degreesPerRadian,
                    0.5e-3 + 1e-9)
            << lines[i + 1];
        EXPECT_NEAR(std::stod(cells[12]), sample.at("tracked").at("HandCtrl").at(2).get<double>(), 0.5e-4 + 1e-9)
            << lines[i + 1];
    }
}

}  // namespace
}  // namespace qm_cli_test
