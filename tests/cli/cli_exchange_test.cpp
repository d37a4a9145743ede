// `quellomark import` and `quellomark export` on files nobody here wrote (Debian's
// assimp-testmodels), checked against the files' own forward kinematics, against assimp reading
// what the export wrote, and against a second import of the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "tracked_runs.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;
// The exit code the tests here expect of a command that refuses its input or its arguments.
constexpr int kFailure = 1;
const std::string kModels = "/usr/share/assimp/models";

// A missing package counts as a failure and not as a skip, so a machine without the models cannot
// report these tests as passed. One known file stands for the whole package. GTEST_FAIL returns
// from the function it stands in, which is why this one must return void.
void requireModels() {
    if (!std::filesystem::exists(kModels + "/BVH/01_01.bvh"))
        GTEST_FAIL() << "assimp-testmodels is not installed (scripts/setup.sh)";
}

// The result goes back unchecked, so the same helper serves imports that must succeed and imports
// that must be refused. Extra arguments follow the fixed ones, as with {"--clip", "two"}.
ProcessResult importFile(const std::string& file, const std::string& scene, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"import", file, "--save", scene};
    args.insert(args.end(), extra.begin(), extra.end());
    return runQuellomark(args);
}

// ---- BVH read here, independently of assimp and of the import ----------------------------

struct BvhJoint {
    std::string name;  // empty for an end site
    // Index into BvhFile::joints, with -1 for a root. A parent is stored before its children, so
    // the index is smaller than the joint's own.
    int parent = -1;
    Point offset;
    // Kept in the order of the file, because that is both the order of the values in a frame and
    // the order in which the rotations are multiplied.
    std::vector<std::string> channels;
};
struct BvhFile {
    std::vector<BvhJoint> joints;
    // One row per frame: the channel values of all joints one after the other, joints in file
    // order.
    std::vector<std::vector<double>> frames;
    double frameTime = 0;
};

// Reads the file word by word, so line breaks and indentation do not matter. It checks nothing
// about the syntax and is meant for well-formed files: an OFFSET outside any brace would read the
// top of an empty stack.
BvhFile readBvh(const std::string& path) {
    std::istringstream in(readFile(path));
    BvhFile bvh;
    // The joints whose braces are still open, innermost last. The last one owns the OFFSET and
    // CHANNELS being read and is the parent of the next joint.
    std::vector<int> open;
    std::string word;
    while (in >> word && word != "MOTION") {
        if (word == "ROOT" || word == "JOINT" || word == "End") {
            BvhJoint joint;
            in >> joint.name;
            // An end site is written "End Site", so the word just read as its name is "Site".
            // Clearing it marks the joint as an end site, which bvhPositions leaves out of its
            // result.
            if (word == "End") joint.name.clear();
            // The joint's own brace has not been read yet, so the top of the stack is the joint
            // around it. For "ROOT Hips { JOINT Spine", Hips gets -1 and Spine gets 0.
            joint.parent = open.empty() ? -1 : open.back();
            bvh.joints.push_back(joint);
        } else if (word == "{") {
            // A brace follows the joint it belongs to, and that joint was stored last.
            open.push_back(static_cast<int>(bvh.joints.size()) - 1);
        } else if (word == "}") {
            // Closing a joint makes its parent the innermost again, so a sibling that follows gets
            // the same parent.
            open.pop_back();
        } else if (word == "OFFSET") {
            Point& p = bvh.joints[static_cast<std::size_t>(open.back())].offset;
            in >> p.x >> p.y >> p.z;
        } else if (word == "CHANNELS") {
            int n = 0;
            in >> n;
            auto& channels = bvh.joints[static_cast<std::size_t>(open.back())].channels;
            channels.resize(static_cast<std::size_t>(n));
            for (std::string& c : channels)
                in >> c;
        }
    }
    // The loop above has consumed MOTION. What follows is "Frames: N" and "Frame Time: T", so the
    // three reads into word skip "Frames:", "Frame" and "Time:". Each row then needs as many
    // values as all joints have channels together.
    std::size_t count = 0, frameCount = 0;
    for (const BvhJoint& j : bvh.joints)
        count += j.channels.size();
    in >> word >> frameCount >> word >> word >> bvh.frameTime;
    bvh.frames.assign(frameCount, std::vector<double>(count));
    for (auto& frame : bvh.frames)
        for (double& v : frame)
            in >> v;
    return bvh;
}

using Column = std::array<std::array<double, 4>, 4>;  // column vectors: p' = M p
// The product applies b first and then a, as p' = M p demands. The result must start at zero
// because the terms are added into it.
Column product(const Column& a, const Column& b) {
    Column r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}
// A right-handed turn about one axis: 90 degrees about Z takes (1, 0, 0) to (0, 1, 0). A letter
// other than X or Z is taken as Y.
Column axisRotation(char axis, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    Column r{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const int i = axis == 'X' ? 1 : 0, j = axis == 'Z' ? 1 : 2;  // the plane the rotation turns
    r[i][i] = c;
    r[j][j] = c;
    // For X and Z the pair (i, j) follows the cyclic order of the axes, (Y, Z) and (X, Y). For Y
    // it is (X, Z), the reverse of Z to X, so the sine changes sign.
    r[i][j] = axis == 'Y' ? s : -s;
    r[j][i] = axis == 'Y' ? -s : s;
    return r;
}

// World positions of the named joints at a frame, in the file's right-handed axes.
std::map<std::string, Point> bvhPositions(const BvhFile& bvh, std::size_t frame) {
    std::map<std::string, Point> out;
    std::vector<Column> world(bvh.joints.size());
    // Runs on through the whole row without a reset at each joint, so the joints must be visited
    // in file order and every channel must take exactly one value.
    std::size_t column = 0;
    for (std::size_t j = 0; j < bvh.joints.size(); ++j) {
        const BvhJoint& joint = bvh.joints[j];
        Column local{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        // Indexed by the channel's letter minus 'X', so Xposition sets t[0] and Zposition sets
        // t[2]. A joint without position channels keeps its offset.
        double t[3] = {joint.offset.x, joint.offset.y, joint.offset.z};
        for (const std::string& channel : joint.channels) {
            const double v = bvh.frames[frame][column++];
            if (channel.find("position") != std::string::npos) {
                // Position channels place the joint (this file's roots have offset 0).
                t[channel[0] - 'X'] = joint.parent < 0 ? v : t[channel[0] - 'X'] + v;
            } else {
                // Each rotation is multiplied on the right, so the channel listed last acts first
                // on a point: Zrotation, Xrotation, Yrotation give Rz * Rx * Ry.
                local = product(local, axisRotation(channel[0], v));
            }
        }
        // The translation goes in after all rotations. Set earlier, it would still have to survive
        // the products; set here, the joint is turned about its own origin and then moved.
        for (int k = 0; k < 3; ++k)
            local[k][3] = t[k];
        // The parent's matrix is ready because parents come earlier in the list.
        world[j] = joint.parent < 0 ? local : product(world[static_cast<std::size_t>(joint.parent)], local);
        if (!joint.name.empty()) out[joint.name] = {world[j][0][3], world[j][1][3], world[j][2][3]};
    }
    return out;
}

// ---- the files of the package -----------------------------------------------------------

struct ModelCase {
    // Becomes the last part of the test's name, where GoogleTest allows letters, digits and
    // underscores.
    const char* name;
    const char* file;  // under the package's models
    // Expected twice: in the line the import prints and as the number of bones in the saved scene.
    std::size_t joints;
    const char* format;
};

const ModelCase kModelCases[] = {
    {"Bvh0101", "BVH/01_01.bvh", 31, "BVH"},
    {"Bvh0103", "BVH/01_03.bvh", 31, "BVH"},
    {"BvhBoxing", "BVH/Boxing_Toes.bvh", 21, "BVH"},
    {"GltfSimpleSkin", "glTF2/simple_skin/simple_skin.gltf", 2, "glTF 2.0"},
    {"FbxAnimationWithSkeleton", "FBX/animation_with_skeleton.fbx", 16, "FBX"},
    {"FbxHuesitos", "FBX/huesitos.fbx", 11, "FBX"},
    {"ColladaBoxNested", "Collada/box_nested_animation.dae", 1, "Collada"},
};

// Both parameterised tests below run on every row of kModelCases, which makes 14 tests of the 7
// rows.
class ExchangeModels : public ::testing::TestWithParam<ModelCase> {};

// Every animated file of the package with a skeleton imports with its joints, a clip and keys;
// no rotation channel turns by half a turn or more between two keys.
TEST_P(ExchangeModels, ImportsWithItsJointsAndContinuousAngles) {
    requireModels();
    const ModelCase& model = GetParam();
    TempDir dir;
    const ProcessResult imported = importFile(kModels + "/" + model.file, dir.file("scene.json"));
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.out.find("(" + std::string(model.format) + ")"), std::string::npos) << imported.out;
    // The comma closes the number: without it, an expected 1 would also be found in "joints: 11".
    EXPECT_NE(imported.out.find("joints: " + std::to_string(model.joints) + ","), std::string::npos) << imported.out;
    EXPECT_EQ(imported.out.find("clip: none"), std::string::npos) << imported.out;
    EXPECT_EQ(boneNames(dir.file("scene.json")).size(), model.joints);

    const Json scene = Json::parse(readFile(dir.file("scene.json")));
    // Counted so that a scene without any rotation keys cannot pass merely because the loop below
    // had nothing to compare.
    std::size_t rotationKeys = 0;
    for (const Json& item : scene.at("items")) {
        if (!item.contains("motion")) continue;
        for (const char* channel : {"Rotation.H", "Rotation.P", "Rotation.B"}) {
            // The scene is const, and operator[] on a const Json has undefined behaviour for a key
            // that is absent, so contains must come first.
            if (!item["motion"].contains(channel)) continue;
            const Json& keys = item["motion"][channel];
            rotationKeys += keys.size();
            for (std::size_t k = 1; k < keys.size(); ++k) {
                // The values are in radians. An angle that wraps from 3.1 to -3.1 steps by -6.2
                // and fails, while the same turn written as 3.1 to 3.18 passes.
                const double step = keys[k]["value"].get<double>() - keys[k - 1]["value"].get<double>();
                EXPECT_LT(std::abs(step), std::numbers::pi)
                    << item["name"] << " " << channel << " at " << keys[k]["time"];
            }
        }
    }
    EXPECT_GT(rotationKeys, 0u);
}

// Import, export, import again: every joint at every frame where the first import had it. The
// formats hold single precision, so the bound is 1e-5 of the skeleton's size where that is over 1.
TEST_P(ExchangeModels, RoundTripKeepsEveryJoint) {
    requireModels();
    const ModelCase& model = GetParam();
    TempDir dir;
    ASSERT_EQ(importFile(kModels + "/" + model.file, dir.file("scene.json")).exitCode, 0);
    // The names from the first import are also used to track the second one, so the round trip has
    // to keep the names as well as the positions.
    const std::vector<std::string> bones = boneNames(dir.file("scene.json"));
    const std::vector<std::string> range{"--to", "1.5"};  // the long takes' first 1.5 seconds
    const TrackedRun original = trackedRun(dir.file("scene.json"), bones, range);
    // The largest absolute coordinate of any tracked joint at any time, but at least 1. A skeleton
    // reaching 40 units gets a bound of 4e-4, and a tiny one keeps 1e-5.
    double size = 1.0;
    for (const auto& at : original.positions)
        for (const auto& [name, p] : at)
            size = std::max({size, std::abs(p.x), std::abs(p.y), std::abs(p.z)});

    for (const char* extension : {".glb", ".gltf", ".bvh"}) {
        SCOPED_TRACE(extension);
        const std::string file = dir.file(std::string("baked") + extension);
        const ProcessResult exported = runQuellomark({"export", dir.file("scene.json"), "--out", file});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const std::string again = dir.file(std::string("again") + extension + ".json");
        const ProcessResult reimported = importFile(file, again);
        ASSERT_EQ(reimported.exitCode, 0) << reimported.err;
        // The same range is asked of both scenes, so sample t of one belongs to sample t of the
        // other once the start time is allowed for.
        const TrackedRun back = trackedRun(again, bones, range);
        // A BVH file starts at 0, so the same range may reach a frame further.
        ASSERT_GE(back.times.size(), original.times.size());
        // Only the largest distance is judged, which gives one failure per format instead of one
        // per joint and frame.
        double worst = 0.0;
        for (std::size_t t = 0; t < original.times.size(); ++t) {
            // BVH starts at 0 and holds its frame time in single precision.
            const double start = std::string(extension) == ".bvh" ? original.times.front() : 0.0;
            // Joints are compared by index, which means something only while both runs have the
            // same times. For BVH, an original that starts at 0.5 must come back starting at 0.
            EXPECT_NEAR(back.times[t], original.times[t] - start, 1e-6);
            for (const auto& [name, p] : original.positions[t])
                worst = std::max(worst, distance(p, back.positions[t].at(name)));
        }
        EXPECT_LT(worst, 1e-5 * size);
    }
}

INSTANTIATE_TEST_SUITE_P(Package, ExchangeModels, ::testing::ValuesIn(kModelCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The imported take stands where the file's own forward kinematics put it, X mirrored.
TEST(ExchangeImport, BvhJointsStandWhereTheFileSays) {
    requireModels();
    TempDir dir;
    const std::string file = kModels + "/BVH/Boxing_Toes.bvh";
    ASSERT_EQ(importFile(file, dir.file("scene.json")).exitCode, 0);
    const BvhFile bvh = readBvh(file);
    // Every bone of the scene must be a named joint of the file: expected.at below throws for a
    // name readBvh did not find.
    const std::vector<std::string> bones = boneNames(dir.file("scene.json"));
    const TrackedRun run = trackedRun(dir.file("scene.json"), bones, {"--to", "0.5"});
    // With no samples the loop below would check nothing and the test would pass.
    ASSERT_FALSE(run.times.empty());
    for (std::size_t t = 0; t < run.times.size(); ++t) {
        // Rounded to the nearest frame, since the division may land just below a whole number:
        // with a frame time of 0.01, a time of 0.03 must give frame 3 and not 2.
        const std::size_t frame = static_cast<std::size_t>(std::lround(run.times[t] / bvh.frameTime));
        // The expected positions exist at whole frames only, so a sample between two of them could
        // not be compared.
        ASSERT_LT(std::abs(run.times[t] - static_cast<double>(frame) * bvh.frameTime), 1e-6);
        const auto expected = bvhPositions(bvh, frame);
        for (const std::string& name : bones) {
            const Point e = expected.at(name);
            // assimp reads the file in single precision.
            EXPECT_LT(distance(run.positions[t].at(name), {-e.x, e.y, e.z}), 1e-4) << name << " at frame " << frame;
        }
    }
}

// The solved demonstration arm baked into BVH: assimp reads back the wrist where `run` has it.
TEST(ExchangeExport, BvhOfSolvedLimbReadByAssimp) {
    TempDir dir;
    const ProcessResult exported = runQuellomark({"export", demoScenePath(), "--out", dir.file("arm.bvh")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The reference is the solved motion of the original scene, not of the exported file.
    const TrackedRun run = trackedRun(demoScenePath(), {"Hand"});

    Assimp::Importer importer;
    // Without post-processing flags assimp leaves the node hierarchy as it read it, so the walk
    // over the parents below follows the file's joints.
    const aiScene* scene = importer.ReadFile(dir.file("arm.bvh"), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumAnimations, 1u);
    const aiAnimation& clip = *scene->mAnimations[0];
    // Looked up by node name, which is how an assimp channel refers to the node it moves.
    std::map<std::string, const aiNodeAnim*> channels;
    for (unsigned c = 0; c < clip.mNumChannels; ++c)
        channels[clip.mChannels[c]->mNodeName.C_Str()] = clip.mChannels[c];
    const aiNode* hand = scene->mRootNode->FindNode("Hand");
    ASSERT_NE(hand, nullptr);
    // One key for each sample of the run lets t serve as the key index below.
    ASSERT_EQ(channels.at("Hand")->mNumRotationKeys, run.times.size());
    for (std::size_t t = 0; t < run.times.size(); ++t) {
        aiMatrix4x4 world;
        // Walks from the hand up to the root, starting from the identity that aiMatrix4x4 defaults
        // to. Each ancestor is multiplied on the left, so the root's transform is applied last.
        for (const aiNode* node = hand; node != nullptr; node = node->mParent) {
            aiMatrix4x4 local = node->mTransformation;
            const auto found = channels.find(node->mName.C_Str());
            if (found != channels.end()) {
                const aiNodeAnim& a = *found->second;
                // A channel with fewer position keys than samples holds its first one, as for a
                // joint that only turns. A node without a channel keeps its fixed transform.
                aiVector3D position = a.mNumPositionKeys > t ? a.mPositionKeys[t].mValue : a.mPositionKeys[0].mValue;
                local = aiMatrix4x4(aiVector3D(1, 1, 1), a.mRotationKeys[t].mValue, position);
            }
            world = local * world;
        }
        const Point expected = run.positions[t].at("Hand");
        // a4, b4 and c4 are the translation column. X is negated to get from the file's
        // right-handed axes back to those of the scene.
        EXPECT_LT(distance({-world.a4, world.b4, world.c4}, expected), 1e-5) << "at " << run.times[t];
    }
}

// What wire inserts at a limb's upper joint is folded back into the joints the file had.
TEST(ExchangeExport, FoldsInsertedRootsIntoTheirChildren) {
    TempDir dir;
    const Json arm = Json::parse(readFile(demoScenePath()));
    Json scene = arm;
    // A root between the shoulder and the upper arm, turned and moved, as wire would insert it.
    Json root = {{"kind", "bone"},
                 {"name", "UpperArm_qmRoot"},
                 {"parent", "Shoulder"},
                 {"owner", "Shoulder"},
                 {"restLength", 0.0},
                 {"motion",
                  {{"Position.X", {{{"time", 0.0}, {"value", 0.25}, {"shape", "linear"}}}},
                   {"Rotation.H", {{{"time", 0.0}, {"value", 0.5}, {"shape", "linear"}}}}}}};
    Json& items = scene["items"];
    items.insert(items.begin() + 1, root);
    // Completes the insertion: the chain now runs Shoulder, UpperArm_qmRoot, UpperArm.
    for (Json& item : items)
        if (item["name"] == "UpperArm") item["parent"] = "UpperArm_qmRoot";
    writeFile(dir.file("wired.json"), scene.dump());
    // Running the scene first separates a mistake in the hand-made JSON from a failure of the
    // export.
    ASSERT_EQ(
        runQuellomark({"run", dir.file("wired.json"), "--track", "Hand", "--json", dir.file("run.json")}).exitCode, 0)
        << "the hand-made scene does not load";

    const ProcessResult exported = runQuellomark({"export", dir.file("wired.json"), "--out", dir.file("arm.gltf")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const Json gltf = Json::parse(readFile(dir.file("arm.gltf")));
    std::vector<std::string> names;
    for (const Json& node : gltf.at("nodes"))
        names.push_back(node.at("name"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "UpperArm_qmRoot"), 0);
    // A glTF node is referred to by its position in the nodes array, so the position of its name
    // here is its index. A name that is not found gives names.size(), which is no node's index.
    const auto index = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    const Json& shoulder = gltf.at("nodes").at(static_cast<std::size_t>(index("Shoulder")));
    ASSERT_TRUE(shoulder.contains("children"));
    // With the inserted root gone, UpperArm must hang directly from Shoulder again.
    EXPECT_NE(std::find(shoulder["children"].begin(), shoulder["children"].end(), index("UpperArm")),
              shoulder["children"].end());

    // The joints stand where the wired scene has them.
    ASSERT_EQ(runQuellomark({"import", dir.file("arm.gltf"), "--save", dir.file("back.json")}).exitCode, 0);
    // UpperArm is tracked too because the root's shift of 0.25 and turn of 0.5 must now be part of
    // its own motion. Forearm and Hand would show a turn that was lost.
    const TrackedRun wired = trackedRun(dir.file("wired.json"), {"UpperArm", "Forearm", "Hand"});
    const TrackedRun back = trackedRun(dir.file("back.json"), {"UpperArm", "Forearm", "Hand"});
    ASSERT_EQ(back.times.size(), wired.times.size());
    for (std::size_t t = 0; t < wired.times.size(); ++t)
        for (const auto& [name, p] : wired.positions[t])
            EXPECT_LT(distance(p, back.positions[t].at(name)), 1e-5) << name;
}

// ---- bad files: one line that says what is wrong, and nothing written ---------------------

std::string truncatedGlb(const TempDir& dir) {
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(runQuellomark({"export", demoScenePath(), "--out", dir.file("whole.glb")}).exitCode, 0);
    const std::string bytes = readFile(dir.file("whole.glb"));
    // Half of the bytes keep the header intact, and it still states the length of the whole file.
    writeFile(dir.file("cut.glb"), bytes.substr(0, bytes.size() / 2));
    return dir.file("cut.glb");
}

// Left without its closing brace so that a case can append further members and close the object
// itself.
const char* const kOneNode = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "A"}])";

struct BadFileCase {
    const char* name;
    // Written under this name in the test's folder. It is not used when text is empty, as
    // truncatedGlb returns the path itself.
    const char* file;
    std::string text;  // empty: made by the test
    // A part of the error line, not the whole of it.
    const char* message;
};

// Each row is meant to fail for the reason its message names. The CubicSpline row refers to
// accessors 0 and 1 without defining any, and the message expected is still the one about the
// sampler.
const BadFileCase kBadFiles[] = {
    {"MissingBuffer", "missing.gltf",
     R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "A"}],
       "buffers": [{"uri": "gone.bin", "byteLength": 24}], "bufferViews": [{"buffer": 0, "byteLength": 24}],
       "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"}],
       "animations": [{"samplers": [{"input": 0, "output": 0}], "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}]})",
     "gone.bin"},
    {"NoNodes", "empty.gltf", R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": []}]})", "no nodes"},
    {"HierarchyLoops", "loop.gltf",
     R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
       "nodes": [{"name": "A", "children": [1]}, {"name": "B", "children": [0]}]})",
     "recursive"},
    {"CubicSpline", "spline.gltf",
     R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "A"}],
       "animations": [{"samplers": [{"input": 0, "output": 1, "interpolation": "CUBICSPLINE"}],
                       "channels": [{"sampler": 0, "target": {"node": 0, "path": "rotation"}}]}]})",
     "unsupported: animation 0 moves node \"A\" with a cubic spline sampler"},
    {"RequiredExtension", "extension.gltf",
     std::string(kOneNode) +
         R"(, "extensionsUsed": ["KHR_physics_rigid_bodies"], "extensionsRequired": ["KHR_physics_rigid_bodies"]})",
     "unsupported: the file requires the extension \"KHR_physics_rigid_bodies\""},
    {"TruncatedBinary", "cut.glb", "", "the binary glTF file is cut off"},
    {"TruncatedBvh", "cut.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition", "cut.bvh: "},
    {"NotAnExchangeFile", "scene.obj", "v 0 0 0\n", "not a file quellomark imports"},
};

class ExchangeBadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ExchangeBadFiles, GiveOneErrorAndWriteNothing) {
    const BadFileCase& bad = GetParam();
    TempDir dir;
    const std::string file = bad.text.empty() ? truncatedGlb(dir) : dir.file(bad.file);
    if (!bad.text.empty()) writeFile(file, bad.text);
    const ProcessResult result = importFile(file, dir.file("scene.json"));
    EXPECT_EQ(result.exitCode, kFailure) << result.out << result.err;
    EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
    // Exactly one newline means one error line, without a second message from the library or a
    // usage text after it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The folder is new and nothing else writes this name, so a file here could come only from the
    // failed import.
    EXPECT_FALSE(std::filesystem::exists(dir.file("scene.json")));
}

INSTANTIATE_TEST_SUITE_P(Files, ExchangeBadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& tested) { return std::string(tested.param.name); });

// An imported scene has no instance yet: run reports its tracked items, view draws a page, and a
// run that is asked for nothing else says what to ask for.
TEST(ExchangeImport, SceneWithoutInstanceRunsAndViews) {
    requireModels();
    TempDir dir;
    ASSERT_EQ(importFile(kModels + "/glTF2/simple_skin/simple_skin.gltf", dir.file("scene.json")).exitCode, 0);
    const ProcessResult view = runQuellomark({"view", dir.file("scene.json"), "--out", dir.file("page.html")});
    EXPECT_EQ(view.exitCode, 0) << view.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("page.html")));
    // Writing a JSON report is not enough to ask for here: without an instance or a tracked item
    // the run has nothing to report.
    const ProcessResult bare = runQuellomark({"run", dir.file("scene.json"), "--json", dir.file("run.json")});
    EXPECT_EQ(bare.exitCode, kFailure);
    EXPECT_NE(bare.err.find("--track NAME"), std::string::npos) << bare.err;
    // The same scene does run once an item is tracked, so the refusal above is about the request
    // and not about the scene.
    EXPECT_FALSE(trackedRun(dir.file("scene.json"), {"nodes[2]"}).times.empty());
}

// A file with several clips: the first without --clip, the named one with it, all listed; a
// stepping sampler steps.
TEST(ExchangeImport, ChoosesTheClip) {
    TempDir dir;
    // Times 0 and 1; clip "one" steps the node from x = 0 to 1, clip "two" slides it to x = 2.
    const float values[] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0};
    // The 14 floats take 56 bytes: 8 for the two times, then 24 for each clip's two positions,
    // which gives the offsets 0, 8 and 32 below. The length is passed explicitly because the data
    // contains zero bytes, at which a plain C string would end.
    writeFile(dir.file("clips.bin"), std::string(reinterpret_cast<const char*>(values), sizeof values));
    writeFile(dir.file("clips.gltf"), R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"name": "A"}], "buffers": [{"uri": "clips.bin", "byteLength": 56}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 8}, {"buffer": 0, "byteOffset": 8, "byteLength": 24},
                      {"buffer": 0, "byteOffset": 32, "byteLength": 24}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
                    {"bufferView": 1, "componentType": 5126, "count": 2, "type": "VEC3"},
                    {"bufferView": 2, "componentType": 5126, "count": 2, "type": "VEC3"}],
      "animations": [
        {"name": "one", "samplers": [{"input": 0, "output": 1, "interpolation": "STEP"}],
         "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]},
        {"name": "two", "samplers": [{"input": 0, "output": 2}],
         "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}]})");
    const ProcessResult first = importFile(dir.file("clips.gltf"), dir.file("one.json"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Without --clip the first clip is taken, and the report lists the names that --clip accepts.
    EXPECT_NE(first.out.find("clip: \"one\" (the file has 2: \"one\", \"two\")"), std::string::npos) << first.out;
    const ProcessResult second = importFile(dir.file("clips.gltf"), dir.file("two.json"), {"--clip", "two"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // An unknown name is refused instead of falling back to the first clip, and no scene is saved.
    const ProcessResult none = importFile(dir.file("clips.gltf"), dir.file("three.json"), {"--clip", "three"});
    EXPECT_EQ(none.exitCode, kFailure);
    EXPECT_NE(none.err.find("no clip named \"three\""), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("three.json")));

    // Two frames a second from 0 to 1 sample the times 0, 0.5 and 1; the middle one tells stepping
    // from sliding.
    const std::vector<std::string> times{"--from", "0", "--to", "1", "--fps", "2"};
    const TrackedRun one = trackedRun(dir.file("one.json"), {"A"}, times);
    const TrackedRun two = trackedRun(dir.file("two.json"), {"A"}, times);
    ASSERT_EQ(one.times.size(), 3u);
    ASSERT_EQ(two.times.size(), 3u);
    // At 0.5 the stepping clip still holds 0, while the other, which names no interpolation and so
    // is linear by the glTF standard, is halfway to 2. The signs are negative because the import
    // mirrors X.
    const double steps[] = {0.0, 0.0, -1.0}, slides[] = {0.0, -1.0, -2.0};
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_NEAR(one.positions[t].at("A").x, steps[t], 1e-12) << one.times[t];
        EXPECT_NEAR(two.positions[t].at("A").x, slides[t], 1e-12) << two.times[t];
    }
}

}  // namespace
}  // namespace qm_cli_test
