// The rigger's route on takes nobody here wrote: a captured BVH take (examples/cmu_01_01.bvh, trimmed
// from the CMU take in Debian's assimp-testmodels, and that take itself) and the package's animated
// FBX skeletons go through import, wire (an arm and a leg pinned to their own wrist and ankle),
// run, check and export, and the export is read back.
//
// Where the solved end lands is judged by the geometry of the captured limb alone: the captured
// shoulder, elbow and wrist (from a run of the imported take, before wiring) give the reach d, the
// bone lengths and the bend at the elbow. The solve is exact where the limb is bent (1.5 radians or
// more: the end within 1e-5 of the limb's length of the captured one) and softened where it is
// nearly straight (less: the end short of or past the captured one by less than autoStretch times
// d, 0.001 d here). A captured limb is rigid, so its end is never beyond its reach; the frames that
// are softened are listed in the test's output, limb by limb, with the largest miss among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "tracked_runs.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;
const std::string kModels = "/usr/share/assimp/models";
constexpr double kAutoStretch = 0.001;  // the handler's default, which wire leaves
constexpr double kSoftBelow = 1.5;  // the bend (radians) under which the solve softens

Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const Point& a) { return std::hypot(a.x, a.y, a.z); }
double angleBetween(const Point& a, const Point& b) {
    const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (length(a) * length(b));
    return std::acos(std::clamp(c, -1.0, 1.0));
}

struct Limb {
    const char* upper;
    const char* middle;
    const char* end;
};

struct Take {
    const char* name;
    std::string file;
    Limb arm, leg;
    std::vector<std::string> range;  // of the runs: the long takes' first seconds
};

const Take kTakes[] = {
    {"ExampleTake",
     std::string(QM_SOURCE_DIR) + "/examples/cmu_01_01.bvh",
     {"LeftArm", "LeftForeArm", "LeftHand"},
     {"LeftUpLeg", "LeftLeg", "LeftFoot"},
     {}},
    // Its first frame stands in the T pose, with the arm straight.
    {"PackageTake",
     kModels + "/BVH/01_01.bvh",
     {"LeftArm", "LeftForeArm", "LeftHand"},
     {"LeftUpLeg", "LeftLeg", "LeftFoot"},
     {"--to", "2.5"}},
    // Skeletons under an armature scaled 100 times (centimetres).
    {"FbxHuesitos",
     kModels + "/FBX/huesitos.fbx",
     {"Bone.004", "Bone.005", "Bone.006"},
     {"Bone.003", "Bone.007", "Bone.008"},
     {}},
    {"FbxAnimationWithSkeleton",
     kModels + "/FBX/animation_with_skeleton.fbx",
     {"Bone.002", "Bone.003", "Bone.004"},
     {"Bone.009", "Bone.010", "Bone.011"},
     {}},
};

double sizeOf(const TrackedRun& run) {
    double size = 1.0;
    for (const auto& at : run.positions)
        for (const auto& [name, p] : at)
            size = std::max({size, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    return size;
}

// Each joint's parent and its offset in the parent (its position keys at the first time), as an
// import of the file reads them.
struct Joint {
    std::string parent;
    Point offset;
};
std::map<std::string, Joint> jointsOf(const std::string& scene) {
    std::map<std::string, Joint> joints;
    const Json file = Json::parse(readFile(scene));
    for (const Json& item : file.at("items")) {
        if (item.at("kind") != "bone") continue;
        Joint joint;
        joint.parent = item.at("parent").is_string() ? item.at("parent").get<std::string>() : "";
        double v[3] = {0, 0, 0};
        const char* channels[3] = {"Position.X", "Position.Y", "Position.Z"};
        for (int c = 0; c < 3; ++c) {
            if (!item.contains("motion") || !item["motion"].contains(channels[c])) continue;
            const Json& key = item["motion"][channels[c]].at(0);
            v[c] = key.is_array() ? key[1].get<double>() : key.at("value").get<double>();
        }
        joint.offset = {v[0], v[1], v[2]};
        joints[item.at("name")] = joint;
    }
    return joints;
}

class RiggerRoute : public ::testing::TestWithParam<Take> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kModels + "/BVH/01_01.bvh"))
            GTEST_FAIL() << "assimp-testmodels is not installed (scripts/setup.sh)";
        const Take& take = GetParam();
        const ProcessResult imported = runQuellomark({"import", take.file, "--save", dir_.file("take.json")});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        const ProcessResult wired = runQuellomark({"wire", dir_.file("take.json"), "--limb", take.arm.upper, "--limb",
                                                   take.leg.upper, "--pin", "--save", dir_.file("wired.json")});
        ASSERT_EQ(wired.exitCode, 0) << wired.err;
        joints_ = boneNames(dir_.file("take.json"));
    }

    TempDir dir_;
    std::vector<std::string> joints_;
};

TEST_P(RiggerRoute, PinnedEndsLandOnTheCapturedOnes) {
    const Take& take = GetParam();
    const TrackedRun captured = trackedRun(dir_.file("take.json"), joints_, take.range);
    const TrackedRun solved = trackedRun(dir_.file("wired.json"), joints_, take.range);
    ASSERT_EQ(captured.times, solved.times);
    ASSERT_FALSE(captured.times.empty());
    for (const Limb& limb : {take.arm, take.leg}) {
        SCOPED_TRACE(limb.upper);
        std::size_t bent = 0;
        std::vector<std::size_t> softened;
        double worstBent = 0.0, worstSoft = 0.0;
        for (std::size_t t = 0; t < captured.times.size(); ++t) {
            const Point a = captured.positions[t].at(limb.upper);
            const Point b = captured.positions[t].at(limb.middle);
            const Point c = captured.positions[t].at(limb.end);
            const double reach = distance(a, c);
            const double limbLength = distance(a, b) + distance(b, c);
            const double bend = angleBetween(minus(b, a), minus(c, b));
            const double miss = distance(solved.positions[t].at(limb.end), c);
            // The upper joint stays where the capture has it: the root hangs under its parent.
            EXPECT_LT(distance(solved.positions[t].at(limb.upper), a), 1e-9 * sizeOf(captured)) << "at " << t;
            ASSERT_LE(reach, limbLength * (1.0 + 1e-9)) << "a captured limb reaches no farther than its length";
            if (bend >= kSoftBelow + 1e-4) {
                ++bent;
                worstBent = std::max(worstBent, miss / limbLength);
                EXPECT_LT(miss, 1e-5 * limbLength) << "bent by " << bend << " at sample " << t;
            } else {
                // Within a ten-thousandth of a radian of the threshold the solve's single-precision
                // angle may fall on either side; the softened bound holds on both.
                softened.push_back(t);
                worstSoft = std::max(worstSoft, miss / reach);
                EXPECT_LT(miss, kAutoStretch * reach) << "bent by " << bend << " at sample " << t;
            }
        }
        std::string frames;
        for (std::size_t i = 0; i < softened.size(); ++i) {
            const bool runEnd = i + 1 == softened.size() || softened[i + 1] != softened[i] + 1;
            const bool runStart = i == 0 || softened[i - 1] != softened[i] - 1;
            if (runStart) frames += (frames.empty() ? "" : ", ") + std::to_string(softened[i]);
            if (runEnd && !runStart) frames += "-" + std::to_string(softened[i]);
        }
        std::cout << "[ route    ] " << take.name << " " << limb.upper << ": " << bent
                  << " samples bent, end on the captured one within " << worstBent << " of the limb's length; "
                  << softened.size() << " nearly straight (bend under 1.5 rad), softened by up to " << worstSoft
                  << " of the reach" << (frames.empty() ? "" : ", samples " + frames) << "\n";
    }
}

// check finds nothing in the wiring: whatever it reports is the motion's own (pops of the capture,
// where the capture's joint jumps between frames).
TEST_P(RiggerRoute, CheckFindsNothingInTheWiring) {
    const Take& take = GetParam();
    std::vector<std::string> args{"check", dir_.file("wired.json"), "--json", dir_.file("check.json")};
    args.insert(args.end(), take.range.begin(), take.range.end());
    const ProcessResult checked = runQuellomark(args);
    ASSERT_GE(checked.exitCode, 0) << checked.err;
    const Json report = Json::parse(readFile(dir_.file("check.json")));
    ASSERT_EQ(report.at("instances").size(), 2u);
    for (const Json& instance : report.at("instances"))
        EXPECT_TRUE(instance.at("bound").get<bool>()) << instance.dump();
    std::set<std::string> kinds;
    for (const Json& finding : report.at("findings"))
        kinds.insert(finding.at("kind").get<std::string>());
    for (const std::string& kind : kinds)
        EXPECT_EQ(kind, "pop") << "a finding of the wiring rather than of the motion";
}

// The export has the source's joints, parents and offsets (what wire inserted and turned given back),
// and import, export, import keeps every joint's world position at every time within 1e-5 of the
// skeleton's size (the formats hold single precision).
TEST_P(RiggerRoute, ExportGivesBackTheSourceSkeletonAndRoundTrips) {
    const Take& take = GetParam();
    const TrackedRun solved = trackedRun(dir_.file("wired.json"), joints_, take.range);
    const double size = sizeOf(solved);
    for (const char* extension : {".bvh", ".glb", ".gltf"}) {
        SCOPED_TRACE(extension);
        // Of the same name, as an import names the object it adds for a BVH skeleton after the file.
        std::filesystem::create_directories(dir_.file("plain"));
        std::filesystem::create_directories(dir_.file("baked"));
        const std::string plain = dir_.file(std::string("plain/take") + extension);
        const std::string baked = dir_.file(std::string("baked/take") + extension);
        ASSERT_EQ(runQuellomark({"export", dir_.file("take.json"), "--out", plain}).exitCode, 0);
        const ProcessResult exported = runQuellomark({"export", dir_.file("wired.json"), "--out", baked});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const std::string plainBack = plain + ".json";
        const std::string bakedBack = baked + ".json";
        ASSERT_EQ(runQuellomark({"import", plain, "--save", plainBack}).exitCode, 0);
        const ProcessResult reimported = runQuellomark({"import", baked, "--save", bakedBack});
        ASSERT_EQ(reimported.exitCode, 0) << reimported.err;

        // The joints of the file as the take's own export has them: no root of wire's, each joint
        // under its parent at its offset, in the frames of the source.
        const std::map<std::string, Joint> source = jointsOf(plainBack);
        const std::map<std::string, Joint> back = jointsOf(bakedBack);
        ASSERT_EQ(back.size(), source.size());
        for (const auto& [name, joint] : source) {
            ASSERT_EQ(back.count(name), 1u) << name;
            EXPECT_EQ(back.at(name).parent, joint.parent) << name;
            // A limb bent at rest lies straight once wired; the CMU legs bend by 1e-8 radians.
            EXPECT_LT(distance(back.at(name).offset, joint.offset), 1e-6 * size) << name;
        }

        const TrackedRun again = trackedRun(bakedBack, joints_, take.range);
        ASSERT_EQ(again.times.size(), solved.times.size());
        double worst = 0.0;
        std::string worstJoint;
        for (std::size_t t = 0; t < solved.times.size(); ++t) {
            // A BVH file starts at 0.
            const double start = std::string(extension) == ".bvh" ? solved.times.front() : 0.0;
            EXPECT_NEAR(again.times[t], solved.times[t] - start, 1e-6);
            for (const auto& [name, p] : solved.positions[t]) {
                const double d = distance(p, again.positions[t].at(name));
                if (d > worst) worst = d, worstJoint = name;
            }
        }
        EXPECT_LT(worst, 1e-5 * size) << worstJoint;
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, RiggerRoute, ::testing::ValuesIn(kTakes),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace qm_cli_test
