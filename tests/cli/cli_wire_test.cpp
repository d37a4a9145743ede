// quellomark wire: a skeleton's limbs turned into Quellomark limbs. The skeleton (tests/cli/rigs/
// skeleton.json) is built as an imported one is: a clavicle that starts at the spine, joints whose
// children sit along their +X or -Y, pivot rotations on some. Its poses are worked out here from the
// scene file with Eigen, from the host's documented conventions, not with the host's or wire's code.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;
using Eigen::Matrix3d;
using Eigen::Vector3d;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int kFrames = 31;  // 0 to 30 at 30 frames per second
constexpr double kFps = 30.0;

// The skeleton at rest, with motion keyed at every frame: mean + amplitude * sin(2 pi t + phase).
Json skeletonWithMotion() {
    Json scene = Json::parse(readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/skeleton.json"));
    struct Wave {
        const char* item;
        const char* channel;
        double mean, amplitude, phase;
    };
    const Wave waves[] = {
        {"Hips", "Position.Z", 0.15, 0.15, -std::numbers::pi / 2},
        {"Hips", "Rotation.H", 0.0, 0.1, 0.0},
        {"Spine", "Rotation.B", 0.05, 0.05, 0.0},
        {"LeftShoulder", "Rotation.P", 0.0, 0.1, 0.0},
        {"LeftArm", "Rotation.H", -0.05, 0.25, 0.0},
        {"LeftArm", "Rotation.P", 0.3, 0.2, 1.0},
        {"LeftArm", "Rotation.B", -0.7, 0.35, 2.0},
        // The elbow bends from 0.3 to 1.9 radians: the solve is bent and also nearly straight.
        {"LeftForeArm", "Rotation.H", -1.1, 0.8, 0.5},
        {"LeftHand", "Rotation.P", 0.0, 0.2, 0.0},
        {"LeftForeArmTwist", "Rotation.B", 0.25, 0.25, 0.0},
        {"LeftUpLeg", "Rotation.P", 0.1, 0.35, 0.0},
        {"LeftLeg", "Rotation.P", 0.6, 0.5, 1.0},
        {"LeftFoot", "Rotation.P", -0.3, 0.2, 0.0},
    };
    for (const Wave& wave : waves) {
        Json* item = nullptr;
        for (Json& candidate : scene["items"])
            if (candidate["name"] == wave.item) item = &candidate;
        Json keys = Json::array();
        for (int frame = 0; frame < kFrames; ++frame) {
            const double t = frame / kFps;
            keys.push_back({t, wave.mean + wave.amplitude * std::sin(2 * std::numbers::pi * t + wave.phase)});
        }
        (*item)["motion"][wave.channel] = keys;
    }
    return scene;
}

// Rotation (heading, pitch, bank) as column vectors see it: heading turns +Z towards +X about Y,
// pitch +Z towards -Y about X, bank +X towards +Y about Z; bank first, heading last.
Matrix3d rotationOf(double h, double p, double b) {
    return (Eigen::AngleAxisd(h, Vector3d::UnitY()) * Eigen::AngleAxisd(p, Vector3d::UnitX()) *
            Eigen::AngleAxisd(b, Vector3d::UnitZ()))
        .toRotationMatrix();
}

struct Pose {
    Matrix3d rotation = Matrix3d::Identity();  // the item's axes in the world, as columns
    Vector3d position = Vector3d::Zero();
};

// The poses of a scene file's items at a time with keys there (or constant), every rotation zero at
// rest, drivers at their offset (the solver's channels hold nothing before a run).
class Poses {
public:
    Poses(const Json& scene, double time, bool rest) : items_(scene.at("items")), time_(time), rest_(rest) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            index_[items_[i]["name"].get<std::string>()] = i;
    }

    Pose operator()(const std::string& name) { return pose(index_.at(name)); }

private:
    double value(const Json& item, const std::string& channel) {
        if (item.contains("drivers") && item["drivers"].contains(channel))
            return item["drivers"][channel].value("offset", 0.0);
        if (!item.contains("motion") || !item["motion"].contains(channel)) return 0.0;
        const Json& keys = item["motion"][channel];
        if (keys.size() == 1) return keys[0][1].get<double>();
        for (const Json& key : keys)
            if (std::abs(key[0].get<double>() - time_) < 1e-12) return key[1].get<double>();
        ADD_FAILURE() << item["name"] << " " << channel << " has no key at " << time_;
        return 0.0;
    }

    Vector3d triple(const Json& item, const std::string& param) {
        return {value(item, param + (param.ends_with("Rotation") ? ".H" : ".X")),
                value(item, param + (param.ends_with("Rotation") ? ".P" : ".Y")),
                value(item, param + (param.ends_with("Rotation") ? ".B" : ".Z"))};
    }

    Pose pose(std::size_t i) {
        const Json& item = items_[i];
        for (const char* channel : {"Scale.X", "Scale.Y", "Scale.Z", "Pivot.X", "Pivot.Y", "Pivot.Z"})
            EXPECT_FALSE(item.contains("motion") && item["motion"].contains(channel)) << item["name"];
        const Vector3d r = rest_ ? Vector3d::Zero() : triple(item, "Rotation");
        const Vector3d pr = triple(item, "PivotRotation");
        Pose local;
        // L = R * Rp * T for row vectors: the rotation first, then the pivot rotation.
        local.rotation = rotationOf(pr.x(), pr.y(), pr.z()) * rotationOf(r.x(), r.y(), r.z());
        local.position = triple(item, "Position");
        const Json parentRef = item.contains("parent") ? item["parent"] : item.value("owner", Json());
        if (parentRef.is_null()) return local;
        const Pose parent =
            pose(parentRef.is_string() ? index_.at(parentRef.get<std::string>()) : parentRef.get<std::size_t>());
        return {parent.rotation * local.rotation, parent.rotation * local.position + parent.position};
    }

    const Json& items_;
    double time_;
    bool rest_;
    std::map<std::string, std::size_t> index_;
};

const Json* itemNamed(const Json& scene, const std::string& name) {
    for (const Json& item : scene.at("items"))
        if (item.at("name") == name) return &item;
    return nullptr;
}

Vector3d vectorOf(const Json& triple) {
    return {triple[0].get<double>(), triple[1].get<double>(), triple[2].get<double>()};
}

struct Wired {
    ProcessResult result;
    Json scene;
};

Wired wire(const TempDir& dir, const Json& source, std::vector<std::string> args) {
    writeFile(dir.file("skeleton.json"), source.dump(2));
    std::vector<std::string> command{"wire", dir.file("skeleton.json")};
    command.insert(command.end(), args.begin(), args.end());
    command.insert(command.end(), {"--save", dir.file("wired.json")});
    Wired out{runQuellomark(command), Json()};
    if (out.result.exitCode == 0) out.scene = Json::parse(readFile(dir.file("wired.json")));
    return out;
}

struct Limb {
    std::string upper, middle, end, root, rootParent;
};
const Limb kArm{"LeftArm", "LeftForeArm", "LeftHand", "LeftArm_qmRoot", "LeftShoulder"};
const Limb kLeg{"LeftUpLeg", "LeftLeg", "LeftFoot", "LeftUpLeg_qmRoot", "Hips"};

// Every joint's rest pose stays where it was in the world: positions of all, the axes of all but the
// two limb bones, which now point along their own +Z at the next joint.
TEST(WireCommand, KeepsEveryRestPoseAndTurnsTheLimbBonesAlongZ) {
    TempDir dir;
    const Json source = skeletonWithMotion();
    const Wired wired = wire(dir, source, {"--limb", "LeftArm", "--limb", "LeftUpLeg", "--pin"});
    ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
    Poses before(source, 0.0, true);
    Poses after(wired.scene, 0.0, true);
    for (const Json& item : source["items"]) {
        const std::string name = item["name"];
        SCOPED_TRACE(name);
        const Pose a = before(name);
        const Pose b = after(name);
        EXPECT_LT((a.position - b.position).norm(), 1e-9);
        if (name != kArm.upper && name != kArm.middle && name != kLeg.upper && name != kLeg.middle) {
            EXPECT_LT((a.rotation - b.rotation).norm(), 1e-9);
        }
    }
    for (const Limb& limb : {kArm, kLeg}) {
        SCOPED_TRACE(limb.upper);
        const Json* root = itemNamed(wired.scene, limb.root);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->at("kind"), "object");
        EXPECT_EQ(root->at("parent"), limb.rootParent);
        EXPECT_LT((after(limb.root).position - before(limb.upper).position).norm(), 1e-9);
        for (const auto& [bone, next] : {std::pair{limb.upper, limb.middle}, std::pair{limb.middle, limb.end}}) {
            const Vector3d along = (before(next).position - before(bone).position).normalized();
            EXPECT_LT((after(bone).rotation.col(2) - along).norm(), 1e-9) << bone;
        }
        // Drivers as a rigger types them: the offsets are the rest lengths.
        const Json& middle = *itemNamed(wired.scene, limb.middle);
        const double upperLength = (before(limb.middle).position - before(limb.upper).position).norm();
        const double middleLength = (before(limb.end).position - before(limb.middle).position).norm();
        EXPECT_NEAR(middle["drivers"]["Position.Z"]["offset"].get<double>(), upperLength, 1e-12);
        EXPECT_NEAR(itemNamed(wired.scene, limb.end)->at("drivers")["Position.Z"]["offset"].get<double>(), middleLength,
                    1e-12);
        EXPECT_EQ(middle["drivers"]["Rotation.P"]["channel"], "AngleArm2");
        EXPECT_EQ(itemNamed(wired.scene, limb.upper)->at("drivers")["Rotation.P"]["channel"], "AngleArm1");
    }
}

// --pin: a controller on the wrist's (ankle's) world path of the source motion; the solved limb
// lands on it where the solve is bent, and within the soft tolerance where it is nearly straight.
TEST(WireCommand, PinnedLimbsLandOnTheSourcePath) {
    TempDir dir;
    const Json source = skeletonWithMotion();
    const Wired wired = wire(dir, source, {"--limb", "LeftArm", "--limb", "LeftUpLeg", "--pin"});
    ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
    EXPECT_TRUE(contains(wired.result.out, "controller  \"LeftHandCtrl\" (made: 31 keys on the path of \"LeftHand\")"))
        << wired.result.out;

    const ProcessResult check = runQuellomark({"check", dir.file("wired.json")});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_TRUE(contains(check.out, "no findings")) << check.out;

    const ProcessResult run =
        runQuellomark({"run", dir.file("wired.json"), "--json", dir.file("run.json"), "--track", "LeftHand", "--track",
                       "LeftArm", "--track", "LeftFoot", "--track", "LeftUpLeg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json samples = Json::parse(readFile(dir.file("run.json"))).at("samples");
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kFrames));
    for (const Limb& limb : {kArm, kLeg}) {
        SCOPED_TRACE(limb.upper);
        const Json& controller = itemNamed(wired.scene, limb.end + "Ctrl")->at("motion");
        int bent = 0, soft = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const double t = frame / kFps;
            SCOPED_TRACE(frame);
            Poses pose(source, t, false);
            const Vector3d wrist = pose(limb.end).position;
            const Vector3d shoulder = pose(limb.upper).position;
            const double length =
                (pose(limb.middle).position - shoulder).norm() + (wrist - pose(limb.middle).position).norm();
            for (int c = 0; c < 3; ++c) {
                const Json& key = controller.at(std::string("Position.") + "XYZ"[c]).at(frame);
                EXPECT_DOUBLE_EQ(key[0].get<double>(), t);
                EXPECT_NEAR(key[1].get<double>(), wrist[c], 1e-9);
            }
            const Json& sample = samples[frame];
            EXPECT_LT((vectorOf(sample["tracked"][limb.upper]) - shoulder).norm(), 1e-9);
            double bend = 0.0;
            for (const Json& instance : sample["instances"])
                if (instance["item"] == limb.root) bend = instance["keys"]["AngleArm2"].get<double>();
            const double miss = (vectorOf(sample["tracked"][limb.end]) - wrist).norm();
            const double reach = (wrist - shoulder).norm();
            if (bend > 1.51) {
                ++bent;
                EXPECT_LT(miss, 1e-5 * length);
            } else {
                // A nearly straight solve aims short or long by at most 0.8 autoStretch (0.001) of the reach.
                ++soft;
                EXPECT_LT(miss, 0.0008 * reach + 1e-5 * length);
            }
        }
        if (limb.upper == kArm.upper) {
            EXPECT_GT(bent, 0);
            EXPECT_GT(soft, 0);
        }
    }
}

TEST(WireCommand, PinToAnotherItemAndAnExistingController) {
    TempDir dir;
    const Json source = skeletonWithMotion();
    {
        const Wired wired = wire(dir, source, {"--limb", "LeftArm", "--pin", "Target"});
        ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
        const Json& keys = itemNamed(wired.scene, "LeftHandCtrl")->at("motion");
        const Json& target = itemNamed(source, "Target")->at("motion");
        for (const char* channel : {"Position.X", "Position.Y", "Position.Z"})
            EXPECT_EQ(keys.at(channel), target.at(channel)) << channel;
    }
    {
        const Wired wired = wire(dir, source, {"--limb", "LeftArm", "--controller", "Target"});
        ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
        EXPECT_EQ(itemNamed(wired.scene, "LeftHandCtrl"), nullptr);
        EXPECT_EQ(*itemNamed(wired.scene, "Target"), *itemNamed(source, "Target"));
        const Json& data = itemNamed(wired.scene, "LeftArm_qmRoot")->at("handlers").at(0).at("data");
        EXPECT_EQ(data[0]["text"], "Target");
        EXPECT_EQ(data[1]["text"], "LeftHand");
        const ProcessResult check = runQuellomark({"check", dir.file("wired.json")});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }
}

// The limb named in full is the same as by its upper bone; an end that is not the first child is
// made the first, so that the handler finds it.
TEST(WireCommand, NamedChains) {
    TempDir dir;
    const Json source = skeletonWithMotion();
    const Wired byUpper = wire(dir, source, {"--limb", "LeftArm", "--pin"});
    ASSERT_EQ(byUpper.result.exitCode, 0) << byUpper.result.err;
    const Wired named = wire(dir, source, {"--limb", "LeftArm:LeftForeArm:LeftHand", "--pin"});
    ASSERT_EQ(named.result.exitCode, 0) << named.result.err;
    EXPECT_EQ(named.scene, byUpper.scene);

    const Wired twist = wire(dir, source, {"--limb", "LeftArm:LeftForeArm:LeftForeArmTwist", "--pin"});
    ASSERT_EQ(twist.result.exitCode, 0) << twist.result.err;
    const ProcessResult check = runQuellomark({"check", dir.file("wired.json")});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_TRUE(contains(check.out, "end item \"LeftForeArmTwist\"")) << check.out;
}

// The leg of the rigging guide with its wiring taken out: wire types it back as the guide does, and
// the wired leg runs exactly as the guide's.
TEST(WireCommand, RewiresTheGuidesLeg) {
    TempDir dir;
    Json leg = Json::parse(readFile(std::string(QM_SOURCE_DIR) + "/examples/leg.json"));
    Json plain = leg;
    for (Json& item : plain["items"]) {
        for (const char* field : {"drivers", "handlers", "groups"})
            item.erase(field);
        // Without drivers each joint sits at the tip of the bone above it.
        if (item["name"] == "Shin") item["motion"]["Position.Z"] = Json::array({{0.0, 0.45}});
        if (item["name"] == "Foot") item["motion"]["Position.Z"] = Json::array({{0.0, 0.42}});
    }
    const Wired wired = wire(dir, plain, {"--limb", "Thigh", "--controller", "FootCtrl"});
    ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
    EXPECT_TRUE(contains(wired.result.out, "root        \"Hip\" (the upper bone's parent)")) << wired.result.out;
    for (const Json& item : leg["items"]) {
        SCOPED_TRACE(item["name"].get<std::string>());
        const Json& made = *itemNamed(wired.scene, item["name"]);
        const Json drivers = item.value("drivers", Json::object());
        for (const auto& [channel, driver] : drivers.items()) {
            const Json& typed = made.at("drivers").at(channel);
            EXPECT_EQ(typed["item"], driver["item"]);
            EXPECT_EQ(typed["groups"], driver["groups"]);
            EXPECT_EQ(typed["channel"], driver["channel"]);
            EXPECT_EQ(typed.value("offset", 0.0), driver.value("offset", 0.0)) << channel;
            EXPECT_EQ(typed.value("factor", 1.0), driver.value("factor", 1.0)) << channel;
        }
        EXPECT_EQ(made.value("drivers", Json::object()).size(), drivers.size());
        if (item.contains("handlers")) {
            EXPECT_EQ(made.at("handlers").at(0).at("data").size(), item["handlers"][0]["data"].size());
        }
    }
    writeFile(dir.file("leg.json"), leg.dump());
    for (const char* scene : {"leg.json", "wired.json"}) {
        const ProcessResult run =
            runQuellomark({"run", dir.file(scene), "--json", dir.file(std::string(scene) + ".run")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_EQ(readFile(dir.file("wired.json.run")), readFile(dir.file("leg.json.run")));
}

// What the other commands do with a scene works on a wired one.
TEST(WireCommand, TheOtherCommandsTakeTheResult) {
    TempDir dir;
    const Wired wired = wire(dir, skeletonWithMotion(), {"--limb", "LeftArm", "--limb", "LeftUpLeg", "--pin"});
    ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
    const std::string scene = dir.file("wired.json");
    const std::vector<std::vector<std::string>> commands{
        {"run", scene, "--pictures", dir.file("pictures"), "--save", dir.file("run.json")},
        {"apply", scene, "--item", "LeftArm_qmRoot", "--save", dir.file("applied.json")},
        {"options", scene, "--item", "LeftUpLeg_qmRoot", "type:Max Stretch(0-1.0):0.25", "ok", "--save",
         dir.file("options.json")},
        {"check", dir.file("options.json")},
        {"view", scene, "--out", dir.file("view.html")},
    };
    for (const std::vector<std::string>& command : commands) {
        const ProcessResult result = runQuellomark(command);
        if (command[0] == "view" && contains(result.err, "built without three.js")) continue;
        EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.out << result.err;
    }
    EXPECT_TRUE(isPng(dir.file("pictures/LeftArm_qmRoot_poses.png")));
    EXPECT_TRUE(isPng(dir.file("pictures/LeftUpLeg_qmRoot_poses.png")));
}

// The page's skeleton is the rig's: each bone joined to the bone it hung from before the wiring,
// the root wire put between them passed over.
TEST(WireCommand, ThePageDrawsTheSkeletonAsItWas) {
    TempDir dir;
    const Wired wired = wire(dir, skeletonWithMotion(), {"--limb", "LeftArm", "--limb", "LeftUpLeg", "--pin"});
    ASSERT_EQ(wired.result.exitCode, 0) << wired.result.err;
    const ProcessResult result = runQuellomark({"view", dir.file("wired.json"), "--out", dir.file("view.html")});
    if (contains(result.err, "built without three.js")) GTEST_SKIP() << result.err;
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readFile(dir.file("view.html"));
    const std::string open = "<script type=\"application/json\" id=\"qm-scene\">";
    const std::size_t at = page.find(open) + open.size();
    const Json data = Json::parse(page.substr(at, page.find("</script>", at) - at));
    std::map<std::string, std::string> above;
    for (const Json& joint : data["joints"]) {
        const int parent = joint["parent"];
        above[joint["name"]] =
            parent < 0 ? "" : data["joints"][static_cast<std::size_t>(parent)]["name"].get<std::string>();
    }
    const std::map<std::string, std::string> expected{{"Hips", ""},
                                                      {"Spine", "Hips"},
                                                      {"LeftShoulder", "Spine"},
                                                      {"LeftArm", "LeftShoulder"},
                                                      {"LeftForeArm", "LeftArm"},
                                                      {"LeftHand", "LeftForeArm"},
                                                      {"LeftHandIndex", "LeftHand"},
                                                      {"LeftForeArmTwist", "LeftForeArm"},
                                                      {"LeftUpLeg", "Hips"},
                                                      {"LeftLeg", "LeftUpLeg"},
                                                      {"LeftFoot", "LeftLeg"},
                                                      {"LeftToeBase", "LeftFoot"}};
    EXPECT_EQ(above, expected);
}

TEST(WireCommand, RefusesWhatCannotBeWiredAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--limb", "LeftWing", "--pin"}, "the limb's upper bone \"LeftWing\" is no item of the scene"},
        {{"--limb", "LeftHand", "--pin"}, "the chain is too short: \"LeftHandIndex\" has no child for the end item"},
        {{"--limb", "LeftArm:LeftForeArm", "--pin"}, "give UPPER or UPPER:MIDDLE:END"},
        {{"--limb", "LeftArm:LeftHand:LeftHandIndex", "--pin"}, "\"LeftHand\" is no child of \"LeftArm\""},
        {{"--limb", "LeftArm", "--controller", "Target", "--pin"}, "--controller excludes --pin"},
        {{"--limb", "LeftArm"}, "either --controller ITEM or --pin [ITEM]"},
        {{"--limb", "LeftArm", "--controller", "Nobody"}, "the scene has no item named \"Nobody\""},
        {{"--limb", "LeftArm", "--controller", "LeftHandIndex"}, "is part of the limb of \"LeftArm\""},
        {{"--limb", "LeftArm", "--pin", "Nobody"}, "the scene has no item named \"Nobody\""},
        {{"--limb", "LeftShoulder", "--limb", "LeftArm", "--pin"}, "overlap"},
    };
    const Json source = skeletonWithMotion();
    for (const Case& c : cases) {
        TempDir dir;
        const Wired wired = wire(dir, source, c.args);
        SCOPED_TRACE(c.args[1]);
        EXPECT_NE(wired.result.exitCode, 0);
        EXPECT_TRUE(contains(wired.result.err, c.message)) << wired.result.err;
        EXPECT_EQ(std::count(wired.result.err.begin(), wired.result.err.end(), '\n'), 1) << wired.result.err;
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"skeleton.json"});
    }
}

}  // namespace
}  // namespace qm_cli_test
