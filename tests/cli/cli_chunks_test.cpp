// A shot split into chunks of frames, as a render farm splits it: every chunk, run on the original
// scene, gives the keys and rotations of a run of the whole shot at its frames, bit for bit, and
// `merge` joins the chunks' outputs into the whole run's.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

std::string examplePath(const std::string& name) { return std::string(QM_SOURCE_DIR) + "/" + name; }

// The rigging guide's leg without its pivot rotation: its root sits at the pole of heading and
// pitch, where the carried twist decides which way the knee points.
void writeFlippingLeg(const std::string& path) {
    Json leg = Json::parse(readFile(examplePath("examples/leg.json")));
    for (Json& item : leg.at("items"))
        if (item.contains("motion")) item.at("motion").erase("PivotRotation.P");
    writeFile(path, leg.dump(2));
}

struct Rig {
    const char* name;
    std::string scene;  // the file, in the test's folder or the source tree
};

// The keys of the output channels of a saved scene: channel path -> [time, value] pairs, in order.
using SceneKeys = std::map<std::string, std::vector<std::pair<double, double>>>;

void collectKeys(const Json& groups, const std::string& path, SceneKeys& keys) {
    for (const Json& group : groups) {
        const std::string here = path + "/" + group.at("name").get<std::string>();
        for (const Json& envelope : group.value("envelopes", Json::array())) {
            const std::string name = envelope.at("name");
            if (name != "AngleArm1" && name != "AngleArm2" && name != "ZPosArm2" && name != "ZPosArm3") continue;
            auto& list = keys[here + "/" + name];
            for (const Json& key : envelope.value("keys", Json::array()))
                list.emplace_back(key.is_array() ? key.at(0).get<double>() : key.at("time").get<double>(),
                                  key.is_array() ? key.at(1).get<double>() : key.at("value").get<double>());
        }
        collectKeys(group.value("groups", Json::array()), here, keys);
    }
}

SceneKeys outputKeys(const std::string& savedScene) {
    SceneKeys keys;
    const Json scene = Json::parse(savedScene);
    for (const Json& item : scene.at("items"))
        collectKeys(item.value("groups", Json::array()), item.at("name"), keys);
    return keys;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Chunks of frames [first, last] that cover 0..last and meet at the boundaries given.
std::vector<std::pair<int, int>> chunksAt(const std::vector<int>& boundaries, int last) {
    std::vector<std::pair<int, int>> chunks;
    int first = 0;
    for (const int boundary : boundaries) {
        chunks.emplace_back(first, boundary - 1);
        first = boundary;
    }
    chunks.emplace_back(first, last);
    return chunks;
}

class ChunkTest : public testing::Test {
protected:
    void SetUp() override {
        writeFlippingLeg(dir.file("flipping_leg.json"));
        rigs = {{"flipping leg", dir.file("flipping_leg.json")},
                {"leg", examplePath("examples/leg.json")},
                {"demo arm", demoScenePath()},
                {"small arm", examplePath("tests/cli/rigs/small_arm.json")}};
    }

    // Runs the scene over the frames (none: the whole scene), writing the JSON and the saved scene.
    void runChunk(const std::string& scene, const std::string& frames, const std::string& stem,
                  const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"run",    scene,
                                      "--json", dir.file(stem + ".json"),
                                      "--csv",  dir.file(stem + ".csv"),
                                      "--save", dir.file(stem + "_scene.json")};
        if (!frames.empty()) args.insert(args.end(), {"--frames", frames});
        args.insert(args.end(), more.begin(), more.end());
        const ProcessResult result = runQuellomark(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    TempDir dir;
    std::vector<Rig> rigs;
};

TEST_F(ChunkTest, EveryChunkGivesTheWholeRunsKeysAndRotationsAndMergesIntoIt) {
    const std::vector<std::vector<int>> splits{
        {13}, {1, 30}, {12, 13, 48, 49, 50}, {7, 14, 21, 28, 35, 42, 49, 56}, {60}};
    for (const Rig& rig : rigs) {
        SCOPED_TRACE(rig.name);
        runChunk(rig.scene, "", "whole");
        const Json whole = Json::parse(readFile(dir.file("whole.json")));
        std::map<double, std::string> wholeSamples;  // time -> the sample's text: its numbers to the bit
        for (const Json& sample : whole.at("samples"))
            wholeSamples[sample.at("time").get<double>()] = sample.dump();
        // Every rig here starts at frame 0; the demonstration arm ends at 90, the others at 60.
        ASSERT_GE(wholeSamples.size(), 61u);
        const int lastFrame = static_cast<int>(wholeSamples.size()) - 1;
        const SceneKeys wholeKeys = outputKeys(readFile(dir.file("whole_scene.json")));

        for (const std::vector<int>& boundaries : splits) {
            std::vector<std::string> jsons{"merge", dir.file("merged.json")};
            std::vector<std::string> csvs{"merge", dir.file("merged.csv")};
            std::vector<std::string> scenes{"merge", dir.file("merged_scene.json")};
            for (const auto& [first, last] : chunksAt(boundaries, lastFrame)) {
                const std::string frames = std::to_string(first) + ":" + std::to_string(last);
                const std::string stem = "chunk_" + std::to_string(first);
                SCOPED_TRACE(frames);
                runChunk(rig.scene, frames, stem);
                const Json chunk = Json::parse(readFile(dir.file(stem + ".json")));
                ASSERT_EQ(chunk.at("samples").size(), static_cast<std::size_t>(last - first + 1));
                for (const Json& sample : chunk.at("samples")) {
                    const double time = sample.at("time").get<double>();
                    ASSERT_EQ(wholeSamples.count(time), 1u) << time;
                    EXPECT_EQ(sample.dump(), wholeSamples[time]) << "frame " << std::lround(time * 30);
                }
                // The saved scene holds the keys of the chunk's frames only, those of the whole run.
                const SceneKeys keys = outputKeys(readFile(dir.file(stem + "_scene.json")));
                ASSERT_EQ(keys.size(), wholeKeys.size());
                for (const auto& [channel, wholeList] : wholeKeys) {
                    std::vector<std::pair<double, double>> expected;
                    for (const auto& key : wholeList)
                        if (key.first >= first / 30.0 - 1e-9 && key.first <= last / 30.0 + 1e-9)
                            expected.push_back(key);
                    const auto& got = keys.at(channel);
                    ASSERT_EQ(got.size(), expected.size()) << channel;
                    for (std::size_t k = 0; k < got.size(); ++k)
                        EXPECT_TRUE(sameBits(got[k].first, expected[k].first) &&
                                    sameBits(got[k].second, expected[k].second))
                            << channel << " key " << k;
                }
                jsons.push_back(dir.file(stem + ".json"));
                csvs.push_back(dir.file(stem + ".csv"));
                scenes.push_back(dir.file(stem + "_scene.json"));
            }
            for (const auto& [args, wholeFile] : {std::pair{jsons, "whole.json"}, std::pair{csvs, "whole.csv"},
                                                  std::pair{scenes, "whole_scene.json"}}) {
                const ProcessResult merged = runQuellomark(args);
                ASSERT_EQ(merged.exitCode, 0) << merged.err;
                EXPECT_EQ(readFile(args[1]), readFile(dir.file(wholeFile))) << args[1];
            }
        }
    }
}

// The fault the pre-roll mends: started at frame 13 without it, the flipping leg's root is half a
// turn away from the whole run's from frame 49 to 60, and the knee points the other way.
TEST_F(ChunkTest, WithoutThePreRollTheFlippingLegTurnsTheOtherWayLate) {
    runChunk(rigs[0].scene, "", "whole");
    runChunk(rigs[0].scene, "13:60", "late", {"--no-pre-roll"});
    const Json whole = Json::parse(readFile(dir.file("whole.json")));
    const Json late = Json::parse(readFile(dir.file("late.json")));
    for (const Json& sample : late.at("samples")) {
        const double time = sample.at("time").get<double>();
        const long frame = std::lround(time * 30);
        const Json& wholeSample = whole.at("samples").at(static_cast<std::size_t>(frame));
        const double heading = sample.at("instances").at(0).at("rotation").at("heading").get<double>();
        const double wholeHeading = wholeSample.at("instances").at(0).at("rotation").at("heading").get<double>();
        const double apart = std::remainder(heading - wholeHeading, 2 * std::numbers::pi);
        if (frame >= 49)
            EXPECT_NEAR(std::fabs(apart), std::numbers::pi, 1e-6) << "frame " << frame;
        else
            EXPECT_NEAR(apart, 0.0, 1e-12) << "frame " << frame;
    }
    // check of that chunk finds the flip at 49 only with the pre-roll.
    const ProcessResult preRolled = runQuellomark({"check", rigs[0].scene, "--frames", "13:"});
    EXPECT_EQ(preRolled.exitCode, 1);
    EXPECT_NE(preRolled.out.find("\n49 "), std::string::npos) << preRolled.out;
}

// What a check found, frame by frame: a run of frames (capped, miss) counts at each of them by its
// kind (its numbers are of the frames it covers), one of a single frame with its message; the
// findings of the set-up, of no frame, as a whole.
using FrameFindings = std::multiset<std::string>;

FrameFindings findingsByFrame(const Json& check, int first, int last) {
    const std::set<std::string> runs{"capped", "miss"};
    FrameFindings out;
    for (const Json& f : check.at("findings")) {
        const std::string head = f.at("kind").get<std::string>() + " " + f.at("instance").get<std::string>();
        if (f.at("fromFrame").is_null()) {
            out.insert("- " + head + " " + f.at("message").get<std::string>());
            continue;
        }
        const int from = static_cast<int>(f.at("fromFrame").get<double>());
        const int to = static_cast<int>(f.at("toFrame").get<double>());
        for (int frame = std::max(from, first); frame <= std::min(to, last); ++frame)
            out.insert(std::to_string(frame) + " " + head +
                       (runs.count(f.at("kind").get<std::string>()) ? std::string()
                                                                    : " " + f.at("message").get<std::string>()));
    }
    return out;
}

// check of a chunk finds what the check of the whole shot finds at the chunk's frames: the flip of
// the flipping leg at 12 and 49 from a chunk that starts or ends there, and the pops of a stepped
// controller at frame 30 from either side.
TEST_F(ChunkTest, EveryChunkChecksAsTheWholeShotDoesAtItsFrames) {
    Json stepped = Json::parse(readFile(examplePath("tests/cli/rigs/small_arm.json")));
    for (Json& item : stepped.at("items"))
        if (item.at("name") == "HandCtrl")
            item["motion"] = Json::parse(R"({
                "Position.X": [{"time": 0.0, "value": 0.0}],
                "Position.Y": [{"time": 0.0, "value": 0.2}, {"time": 1.0, "value": 0.5, "shape": "stepped"},
                               {"time": 2.0, "value": 0.5, "shape": "linear"}],
                "Position.Z": [{"time": 0.0, "value": 1.2, "shape": "linear"}, {"time": 2.0, "value": 1.4}]})");
    writeFile(dir.file("stepped_arm.json"), stepped.dump(2));
    std::vector<Rig> checked = rigs;
    checked.push_back({"stepped arm", dir.file("stepped_arm.json")});
    const std::vector<std::vector<int>> splits{{12}, {13}, {30}, {31}, {12, 13, 29, 30, 31, 49, 50}, {20, 40, 64}};
    for (const Rig& rig : checked) {
        SCOPED_TRACE(rig.name);
        const ProcessResult whole = runQuellomark({"check", rig.scene, "--json", "-"});
        ASSERT_FALSE(whole.out.empty()) << whole.err;
        const Json wholeCheck = Json::parse(whole.out);
        const int lastFrame = static_cast<int>(wholeCheck.at("times").get<int>()) - 1;
        for (std::vector<int> boundaries : splits) {
            // The demonstration arm's capped run starts at 63, beyond the others' last frame.
            std::erase_if(boundaries, [&](int boundary) { return boundary > lastFrame; });
            for (const auto& [first, last] : chunksAt(boundaries, lastFrame)) {
                const std::string frames = std::to_string(first) + ":" + std::to_string(last);
                SCOPED_TRACE(frames);
                const ProcessResult chunk = runQuellomark({"check", rig.scene, "--frames", frames, "--json", "-"});
                ASSERT_FALSE(chunk.out.empty()) << chunk.err;
                const Json chunkCheck = Json::parse(chunk.out);
                EXPECT_EQ(chunkCheck.at("times"), last - first + 1);
                const FrameFindings expected = findingsByFrame(wholeCheck, first, last);
                EXPECT_EQ(findingsByFrame(chunkCheck, first, last), expected);
                EXPECT_EQ(chunk.exitCode, expected.empty() ? 0 : 1);
            }
        }
    }
    // The flips the chunks must find are there.
    const Json leg = Json::parse(runQuellomark({"check", rigs[0].scene, "--json", "-"}).out);
    const FrameFindings flips = findingsByFrame(leg, 0, 60);
    EXPECT_EQ(
        std::count_if(flips.begin(), flips.end(),
                      [](const std::string& f) { return f.rfind("12 flip", 0) == 0 || f.rfind("49 flip", 0) == 0; }),
        2);
}

// Times: --frames is --from and --to in frames; with --step and the pre-roll, a --from on the
// whole run's times gives those very doubles; a --from between them warns.
TEST(ChunkTimes, FramesStepsAndWarnings) {
    const auto times = [](const std::vector<std::string>& range, std::string* err = nullptr) {
        std::vector<std::string> args{"run", demoScenePath(), "--json", "-"};
        args.insert(args.end(), range.begin(), range.end());
        const ProcessResult result = runQuellomark(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (err) *err = result.err;
        std::vector<double> out;
        const Json document = Json::parse(result.out);
        for (const Json& sample : document.at("samples"))
            out.push_back(sample.at("time").get<double>());
        return out;
    };
    std::string err;
    EXPECT_EQ(times({"--frames", "13:15"}, &err), (std::vector<double>{13.0 / 30, 14.0 / 30, 15.0 / 30}));
    EXPECT_EQ(err, "");
    EXPECT_EQ(times({"--frames", "88:"}), (std::vector<double>{88.0 / 30, 89.0 / 30, 90.0 / 30}));
    EXPECT_EQ(times({"--frames", ":1"}), (std::vector<double>{0.0, 1.0 / 30}));
    // 0.3 / 0.1 is 2.9999999999999996: the third step of the whole run, 0 + 3 * 0.1.
    EXPECT_EQ(times({"--from", "0.3", "--to", "0.5", "--step", "0.1"}),
              (std::vector<double>{3 * 0.1, 4 * 0.1, 5 * 0.1}));
    EXPECT_EQ(times({"--from", "0.3", "--to", "0.5", "--step", "0.1", "--no-pre-roll"}),
              (std::vector<double>{0.3, 0.3 + 0.1, 0.3 + 2 * 0.1}));
    times({"--from", "0.44", "--to", "0.5"}, &err);
    EXPECT_EQ(err,
              "quellomark: warning: --from 0.44 s lies between frames (frame 13.2 at the scene's 30 frames per "
              "second): a run of the whole scene evaluates none of these times\n");
    times({"--from", "0.05", "--to", "0.1", "--fps", "10"}, &err);
    EXPECT_NE(err.find("lies between the times of --fps 10"), std::string::npos) << err;

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--frames", "13-60"}, std::vector<std::string>{"--frames", "1.5:3"},
          std::vector<std::string>{"--frames", "1:2", "--from", "0"}}) {
        std::vector<std::string> args{"run", demoScenePath(), "--json", "-"};
        args.insert(args.end(), bad.begin(), bad.end());
        const ProcessResult result = runQuellomark(args);
        EXPECT_EQ(result.exitCode, 2) << bad[1];
        EXPECT_EQ(result.out, "");
    }
}

// merge's refusals: one line each, and no output file.
struct MergeRefusal {
    const char* name;
    std::vector<std::string> chunks;  // in the test's folder
    const char* message;  // a part of the error line
};

class MergeRefusalTest : public testing::TestWithParam<MergeRefusal> {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        writeFlippingLeg(dir->file("leg.json"));
        Json moved = Json::parse(readFile(dir->file("leg.json")));
        for (Json& item : moved.at("items"))
            if (item.at("name") == "FootCtrl")
                item["motion"]["Position.X"] = Json::array({Json{{"time", 0.0}, {"value", 0.3}}});
        writeFile(dir->file("moved.json"), moved.dump(2));
        writeFile(dir->file("notes.txt"), "frames 0 to 20\n");
        const auto run = [](const std::string& scene, const std::vector<std::string>& range, const std::string& stem) {
            std::vector<std::string> args{"run",   dir->file(scene),         "--json", dir->file(stem + ".json"),
                                          "--csv", dir->file(stem + ".csv"), "--save", dir->file(stem + "_s.json")};
            args.insert(args.end(), range.begin(), range.end());
            const ProcessResult result = runQuellomark(args);
            ASSERT_EQ(result.exitCode, 0) << result.err;
        };
        run("leg.json", {"--frames", "0:20"}, "a");
        run("leg.json", {"--frames", "21:40"}, "b");
        run("leg.json", {"--frames", "41:60"}, "c");
        run("leg.json", {"--frames", "13:60", "--no-pre-roll"}, "late");
        run("leg.json", {"--from", "0.65", "--to", "1.4"}, "between");
        run("leg.json", {"--frames", "21:40", "--fps", "60"}, "fast");
        run("moved.json", {"--frames", "21:60"}, "other");
        // A chunk whose baked keys were changed after its run: its bend at frame 15 is not the run's.
        run("leg.json", {"--frames", "10:30"}, "edited");
        Json edited = Json::parse(readFile(dir->file("edited_s.json")));
        for (Json& item : edited.at("items")) {
            if (!item.contains("groups")) continue;
            for (Json& group : item.at("groups"))
                for (Json& envelope : group.at("envelopes"))
                    if (envelope.at("name") == "AngleArm1") envelope.at("keys").at(5).at(1) = 0.5;
        }
        writeFile(dir->file("edited_s.json"), edited.dump(2));
    }
    static void TearDownTestSuite() { delete dir; }
    static TempDir* dir;
};

TempDir* MergeRefusalTest::dir = nullptr;

TEST_P(MergeRefusalTest, FailsWithOneLineAndWritesNothing) {
    const MergeRefusal& refusal = GetParam();
    std::vector<std::string> args{"merge", dir->file("out")};
    for (const std::string& chunk : refusal.chunks)
        args.push_back(dir->file(chunk));
    const ProcessResult result = runQuellomark(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("quellomark: error: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir->file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Merge, MergeRefusalTest,
    testing::Values(
        MergeRefusal{"GapScenes", {"a_s.json", "c_s.json"}, "a gap between"},
        MergeRefusal{"GapJson", {"c.json", "a.json"}, "a gap between"},
        MergeRefusal{"GapCsv", {"a.csv", "c.csv"}, "a gap between"},
        MergeRefusal{"OverlapScenes", {"c_s.json", "edited_s.json", "a_s.json", "b_s.json"}, "with different values"},
        MergeRefusal{"OverlapJson", {"a.json", "late.json", "c.json"}, "with different values"},
        MergeRefusal{"OverlapCsv", {"a.csv", "late.csv", "c.csv"}, "with different values"},
        MergeRefusal{"OtherSceneSaved", {"a_s.json", "other_s.json"}, "differ in more than the keys their runs baked"},
        MergeRefusal{"OtherRate", {"a.json", "fast.json", "c.json"}, "apart: they are not parts of one run"},
        MergeRefusal{"BetweenFrames", {"a.json", "between.json", "c.json"}, "which is not one of the times of"},
        MergeRefusal{"NoBakedSpan", {"a_s.json", "leg.json"}, "does not say which times a run baked"},
        MergeRefusal{"KindsMixed", {"a_s.json", "c.json"}, "merge joins chunks of one kind"},
        MergeRefusal{"NoChunk", {"a.csv", "notes.txt"}, "neither a saved scene, a run's JSON nor a run's CSV"}),
    [](const testing::TestParamInfo<MergeRefusal>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qm_cli_test
