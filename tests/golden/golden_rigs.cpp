// qm_golden_rigs OUTDIR: writes the scene files of the golden runs, random arms across the bent,
// soft, stretching and capped ranges, under parent chains with pivots, scales and rotations,
// with keyed blends and stretch, into OUTDIR as golden_00.json, golden_01.json, ...
//
// Every build of the command runs these scenes and must write the same JSON (scripts/golden.sh).
// The scenes are made by this one native program, from a fixed-seed generator with its own
// conversion to doubles, so the same files come out wherever it runs.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kScenes = 12;
constexpr int kRigsPerScene = 25;
constexpr int kLastFrame = 24;
constexpr int kFps = 24;
// The controller's keys, as frames; between them it moves through the ranges its keys lie in.
constexpr std::array<int, 4> kControllerFrames = {0, 8, 16, 24};
constexpr double kPi = std::numbers::pi;

// splitmix64: small, fixed, and the same on every platform.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
    int integer(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(int percent) { return integer(0, 99) < percent; }

private:
    std::uint64_t state_;
};

// How far the controller is from the root, as a fraction of the chain's length.
enum class Range { Bent, Soft, Stretching, Capped };

double reachFraction(Draw& draw, Range range, double maxStretch) {
    switch (range) {
        case Range::Bent:
            return draw.uniform(0.02, 0.9);
        case Range::Soft:
            return draw.uniform(0.95, 1.05);
        case Range::Stretching:
            return draw.uniform(1.01, 1.0 + 0.95 * maxStretch);
        case Range::Capped:
            return draw.uniform(1.05 + 1.1 * maxStretch, 2.5 + maxStretch);
    }
    return 1.0;
}

double seconds(int frame) { return static_cast<double>(frame) / kFps; }

Json key(int frame, double value, bool linear = false) {
    Json k = {{"time", seconds(frame)}, {"value", value}};
    if (linear) k["shape"] = "linear";
    return k;
}

Json constant(double value) { return Json::array({key(0, value)}); }

// A value that changes over the frame range, or stays.
Json keys(Draw& draw, double lo, double hi, int animatedPercent) {
    if (!draw.chance(animatedPercent)) return constant(draw.uniform(lo, hi));
    // One draw per statement: the order of a call's arguments is the compiler's choice.
    Json result = Json::array({key(0, draw.uniform(lo, hi))});
    for (const int frame : {kLastFrame / 2, kLastFrame}) {
        const double value = draw.uniform(lo, hi);
        result.push_back(key(frame, value, draw.chance(50)));
    }
    return result;
}

struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
};

// A uniform direction from points of the unit ball, without sines and cosines: square roots are
// rounded alike by every C library, so the scenes do not depend on the one this program uses.
Vec direction(Draw& draw) {
    for (;;) {
        Vec v;
        v.x = draw.uniform(-1.0, 1.0);
        v.y = draw.uniform(-1.0, 1.0);
        v.z = draw.uniform(-1.0, 1.0);
        const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
        if (squared > 1.0 || squared < 0.01) continue;
        const double length = std::sqrt(squared);
        return {v.x / length, v.y / length, v.z / length};
    }
}

// Keyed pose of a parent or of the root: position, rotation, pivot, pivot rotation, scale.
Json pose(Draw& draw, double reach, double turn, bool scaled, double& scale) {
    Json motion = Json::object();
    const std::array<const char*, 3> axes = {"X", "Y", "Z"};
    const std::array<const char*, 3> angles = {"H", "P", "B"};
    for (const char* a : axes)
        motion[std::string("Position.") + a] = keys(draw, -reach, reach, 20);
    for (const char* a : angles)
        motion[std::string("Rotation.") + a] = keys(draw, -turn, turn, 40);
    if (draw.chance(60))
        for (const char* a : axes)
            motion[std::string("Pivot.") + a] = constant(draw.uniform(-0.5, 0.5));
    if (draw.chance(50))
        for (const char* a : angles)
            motion[std::string("PivotRotation.") + a] = constant(draw.uniform(-kPi, kPi));
    scale = 1.0;
    if (scaled) {
        scale = draw.uniform(0.6, 1.6);
        for (const char* a : axes)
            motion[std::string("Scale.") + a] = constant(scale);
    }
    return motion;
}

Json item(const char* kind, const std::string& name) { return Json{{"kind", kind}, {"name", name}}; }

// One arm: its parents, root, three bones and controller, appended to `items`.
void addRig(Draw& draw, const std::string& tag, Range range, Json& items) {
    std::string parent;
    double scaleProduct = 1.0;
    const int depth = draw.integer(0, 3);
    for (int i = 0; i < depth; ++i) {
        Json link = item("object", tag + "Link" + std::to_string(i));
        if (!parent.empty()) link["parent"] = parent;
        double scale = 1.0;
        link["motion"] = pose(draw, 2.0, kPi, draw.chance(35), scale);
        scaleProduct *= scale;
        parent = link["name"];
        items.push_back(link);
    }

    const double upper = draw.uniform(0.2, 3.0);
    const double lower = draw.uniform(0.2, 3.0);
    const float autoStretch =
        draw.chance(40) ? 0.001f : static_cast<float>(draw.chance(20) ? 0.0 : draw.uniform(0.0, 0.3));
    const float maxStretch = draw.chance(30) ? 0.4f : static_cast<float>(draw.uniform(0.0, 1.0));
    const double stretch = draw.chance(50) ? 1.0 : draw.uniform(0.6, 1.6);

    Json blend = draw.chance(25) ? constant(draw.chance(50) ? 0.0 : 1.0) : keys(draw, 0.0, 1.0, 70);
    Json stretchKeys = stretch == 1.0 ? constant(1.0) : keys(draw, stretch * 0.9, stretch * 1.1, 40);

    Json root = item("object", tag + "Shoulder");
    if (!parent.empty()) root["parent"] = parent;
    double rootScale = 1.0;
    root["motion"] = pose(draw, 1.0, kPi, false, rootScale);
    const Json rootStart = {root["motion"]["Position.X"][0]["value"], root["motion"]["Position.Y"][0]["value"],
                            root["motion"]["Position.Z"][0]["value"]};
    root["handlers"] = Json::array({Json{
        {"class", "ItemMotionHandler"},
        {"server", "Quellomark"},
        {"data", Json::array({Json{{"text", tag + "HandCtrl"}}, Json{{"text", tag + "Hand"}},
                              Json{{"float", autoStretch}}, Json{{"float", maxStretch}}, Json{{"envelope", blend}},
                              Json{{"envelope", Json::array()}}, Json{{"envelope", stretchKeys}}})}}});
    items.push_back(root);

    const auto bone = [&](const std::string& name, const std::string& boneParent, double length, double offset) {
        Json b = item("bone", tag + name);
        b["parent"] = boneParent;
        b["owner"] = tag + "Shoulder";
        b["restLength"] = length;
        if (offset != 0.0) b["motion"] = {{"Position.Z", constant(offset)}};
        items.push_back(b);
    };
    bone("UpperArm", tag + "Shoulder", upper, 0.0);
    bone("Forearm", tag + "UpperArm", lower, upper);
    bone("Hand", tag + "Forearm", draw.uniform(0.2, 1.0), lower);

    // The controller is the root's sibling: its offset from the root's keyed start, scaled into
    // the parents' space, is about the distance it is meant to have in the world.
    Json controller = item("object", tag + "HandCtrl");
    if (!parent.empty()) controller["parent"] = parent;
    Json x = Json::array(), y = Json::array(), z = Json::array();
    const double chain = (upper + lower) * stretch;
    for (std::size_t i = 0; i < kControllerFrames.size(); ++i) {
        const Range at = i == 0 ? range : static_cast<Range>(draw.integer(0, 3));
        const double distance = reachFraction(draw, at, maxStretch) * chain / scaleProduct;
        const Vec d = direction(draw);
        const bool linear = draw.chance(50);
        x.push_back(key(kControllerFrames[i], rootStart[0].get<double>() + d.x * distance, linear));
        y.push_back(key(kControllerFrames[i], rootStart[1].get<double>() + d.y * distance, linear));
        z.push_back(key(kControllerFrames[i], rootStart[2].get<double>() + d.z * distance, linear));
    }
    controller["motion"] = {{"Position.X", x}, {"Position.Y", y}, {"Position.Z", z}};
    items.push_back(controller);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm_golden_rigs OUTDIR\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "qm_golden_rigs: cannot make %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    Draw draw(0x51E55EEDull);
    for (int s = 0; s < kScenes; ++s) {
        Json items = Json::array();
        for (int r = 0; r < kRigsPerScene; ++r) {
            const std::string tag = "S" + std::to_string(s) + "R" + std::to_string(r);
            addRig(draw, tag, static_cast<Range>(r % 4), items);
        }
        const Json scene = {{"format", "quellomark-scene"},
                            {"version", 1},
                            {"fps", kFps},
                            {"frames", {{"first", 0}, {"last", kLastFrame}}},
                            {"items", items}};
        char name[32];
        std::snprintf(name, sizeof name, "golden_%02d.json", s);
        std::ofstream out(folder / name, std::ios::binary);
        out << scene.dump(1) << '\n';
        if (!out) {
            std::fprintf(stderr, "qm_golden_rigs: cannot write %s\n", (folder / name).string().c_str());
            return 1;
        }
    }
    return 0;
}
