#include "cli/exchange/scene_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "cli/run/evaluation_run.h"
#include "cli/text/command_error.h"

namespace qm_cli {

namespace {

FileTransform fileTransform(const standin::Matrix4& m) { return hostMatrixToFile(m.m); }

// Keeps each quaternion on the side of the one before, so that a linear blend takes the short way.
void continueQuaternions(std::vector<FileTransform>& transforms) {
    for (std::size_t i = 1; i < transforms.size(); ++i) {
        const Quaternion& a = transforms[i - 1].rotation;
        Quaternion& b = transforms[i].rotation;
        if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0.0) b = {-b.w, -b.x, -b.y, -b.z};
    }
}

// R = Rz(z) * Rx(x) * Ry(y) on column vectors, BVH's "Zrotation Xrotation Yrotation", in radians.
standin::Vec3 zxyAngles(const Matrix3& r) {
    const double sx = std::clamp(r[2][1], -1.0, 1.0);
    const double x = std::asin(sx);
    if (std::abs(sx) > 1.0 - 1e-12) return {std::atan2(r[1][0], r[0][0]), x, 0.0};
    return {std::atan2(-r[0][1], r[1][1]), x, std::atan2(-r[2][0], r[2][2])};
}

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value == 0.0 ? 0.0 : value);
    return text;
}

// The size of a scale as one number: the cube root of its volume; 1 where only rounding of the
// world's rotations parts it from 1, so that a joint that keeps its offset is written still.
double uniformScale(const standin::Vec3& s) {
    const double size = std::cbrt(std::abs(s.x * s.y * s.z));
    return std::abs(size - 1.0) < 1e-12 ? 1.0 : size;
}

standin::Matrix4 transposed(const standin::Matrix4& a) {
    standin::Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

// From the item's frame to its frame in the source (its scale, then its turn), and back.
struct FrameTurn {
    standin::Matrix4 toSource;
    standin::Matrix4 fromSource;
};

FrameTurn frameTurnOf(const standin::Scene& scene, standin::ItemId item) {
    const SourceFrame frame = sourceFrameOf(scene, item);
    const standin::Matrix4 rotation = standin::rotationHpb(frame.turn.x, frame.turn.y, frame.turn.z);
    const double s = std::isfinite(frame.scale) && frame.scale > 0.0 ? frame.scale : 1.0;
    FrameTurn kTurn;
    kTurn.toSource = standin::multiply(standin::scaling({s, s, s}), rotation);
    kTurn.fromSource = standin::multiply(transposed(rotation), standin::scaling({1.0 / s, 1.0 / s, 1.0 / s}));
    return kTurn;
}

}  // namespace

BakedScene bakeScene(standin::Host& host, const EvaluationTimes& planned, unsigned jobs) {
    const std::vector<double>& times = planned.times;
    BakedScene baked;
    baked.times = times;
    const standin::Scene& scene = host.scene();
    baked.fps = scene.fps();
    // Depth first, parents before children; an item wire inserted is left out and its children
    // hang from its parent, their motion carrying its own.
    std::vector<standin::ItemId> order;
    std::vector<int> parents;
    std::vector<std::vector<standin::ItemId>> folded;  // per kept item: the left-out items above it, nearest first
    struct Pending {
        standin::ItemId item;
        int parent;
        std::vector<standin::ItemId> above;
    };
    std::vector<Pending> pending;
    const std::vector<standin::ItemId> top = scene.children(standin::kNone);
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.push_back({*it, -1, {}});
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        int parentOfChildren = next.parent;
        std::vector<standin::ItemId> aboveChildren;
        if (insertedByWire(scene.name(next.item))) {
            aboveChildren = next.above;
            aboveChildren.insert(aboveChildren.begin(), next.item);
            ++baked.foldedItems;
        } else {
            order.push_back(next.item);
            parents.push_back(next.parent);
            folded.push_back(std::move(next.above));
            parentOfChildren = static_cast<int>(order.size() - 1);
        }
        const std::vector<standin::ItemId> children = scene.children(next.item);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, parentOfChildren, aboveChildren});
    }
    baked.items.resize(order.size());
    std::vector<FrameTurn> turns;
    for (const standin::ItemId item : order)
        turns.push_back(frameTurnOf(scene, item));
    for (std::size_t i = 0; i < order.size(); ++i) {
        BakedItem& item = baked.items[i];
        item.name = scene.name(order[i]);
        item.parent = parents[i];
        item.bone = scene.kind(order[i]) == standin::ItemKind::Bone;
        item.restLength = scene.restLength(order[i]);
        item.local.resize(times.size());
        item.world.resize(times.size());
    }
    ItemReading reading;
    reading.items = order;
    reading.read = [&](std::size_t sample, std::size_t i, double time) {
        // Row vectors: the turn to the item's source frame, its own matrix, those of the left-out
        // items above it (of its tree, so evaluated with it), and the turn from its parent's source frame.
        standin::Matrix4 local = standin::multiply(turns[i].toSource, host.localMatrix(order[i], time));
        for (const standin::ItemId above : folded[i])
            local = standin::multiply(local, host.localMatrix(above, time));
        if (parents[i] >= 0) local = standin::multiply(local, turns[static_cast<std::size_t>(parents[i])].fromSource);
        baked.items[i].local[sample] = fileTransform(local);
        baked.items[i].world[sample] =
            fileTransform(standin::multiply(turns[i].toSource, host.worldMatrix(order[i], time)));
    };
    // Only the items' transforms are kept: the instances are not sampled.
    streamRun(
        host, planned, {}, "", SampleDetail::None, [](const RunRecord&, const TimeSample&) {}, jobs, reading);
    for (BakedItem& item : baked.items) {
        continueQuaternions(item.local);
        continueQuaternions(item.world);
    }
    return baked;
}

std::string bvhText(const BakedScene& baked, std::vector<std::string>& warnings) {
    const std::vector<BakedItem>& items = baked.items;
    std::vector<std::size_t> roots;
    std::vector<std::vector<std::size_t>> children(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].bone) continue;
        const int parent = items[i].parent;
        if (parent >= 0 && items[static_cast<std::size_t>(parent)].bone) {
            children[static_cast<std::size_t>(parent)].push_back(i);
        } else {
            roots.push_back(i);
        }
    }
    if (roots.empty()) throw CommandError("the scene has no bones, and a BVH file holds only a skeleton");
    std::vector<bool> joint(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i)
        joint[i] = items[i].bone;
    if (roots.size() > 1) {
        // Bones that hang from the same object: the object heads the skeleton (FBX's armature).
        const int owner = items[roots[0]].parent;
        const bool shared = owner >= 0 && std::all_of(roots.begin(), roots.end(),
                                                      [&](std::size_t r) { return items[r].parent == owner; });
        if (!shared) {
            throw CommandError("a BVH file holds one skeleton, and the scene has " + std::to_string(roots.size()) +
                               " (bones \"" + items[roots[0]].name + "\" and \"" + items[roots[1]].name +
                               "\" head them): export to glTF instead");
        }
        children[static_cast<std::size_t>(owner)] = roots;
        joint[static_cast<std::size_t>(owner)] = true;
        roots = {static_cast<std::size_t>(owner)};
    }
    if (baked.times.empty()) throw CommandError("no times to export");
    const std::size_t root = roots[0];
    // Each joint's transform at each time: the root's in the world, the others' in their parent,
    // moved by the parent's scale: BVH has none, so its lengths are the world's.
    const auto transformAt = [&](std::size_t item, std::size_t t) {
        if (item == root) return items[item].world[t];
        FileTransform f = items[item].local[t];
        const double s = uniformScale(items[static_cast<std::size_t>(items[item].parent)].world[t].scale);
        f.translation = {f.translation.x * s, f.translation.y * s, f.translation.z * s};
        return f;
    };
    bool uneven = false;
    std::vector<bool> moves(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!joint[i]) continue;
        const FileTransform f0 = transformAt(i, 0);
        for (std::size_t t = 0; t < baked.times.size(); ++t) {
            const FileTransform f = transformAt(i, t);
            const standin::Vec3& w = items[i].world[t].scale;
            const double s = uniformScale(w);
            uneven = uneven || std::abs(std::abs(w.x) - s) > 1e-6 * s || std::abs(std::abs(w.y) - s) > 1e-6 * s ||
                     std::abs(std::abs(w.z) - s) > 1e-6 * s;
            const double d = std::abs(f.translation.x - f0.translation.x) +
                             std::abs(f.translation.y - f0.translation.y) +
                             std::abs(f.translation.z - f0.translation.z);
            moves[i] = moves[i] || d > 0.0;
        }
    }
    if (uneven) warnings.push_back("BVH holds no scale: the skeleton's scales that differ along its axes are left out");

    std::string text = "HIERARCHY\n";
    std::vector<std::size_t> written;  // the joints in the order their channels are written
    const auto offset = [&](const standin::Vec3& v) {
        return "OFFSET " + number(v.x) + " " + number(v.y) + " " + number(v.z) + "\n";
    };
    // Written without recursion: a stack of (joint, depth, closing).
    struct Step {
        std::size_t item;
        int depth;
        bool close;
    };
    std::vector<Step> steps{{root, 0, false}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        const std::string indent(static_cast<std::size_t>(step.depth) * 2, ' ');
        if (step.close) {
            text += indent + "}\n";
            continue;
        }
        const BakedItem& item = items[step.item];
        text += indent + (step.item == root ? "ROOT " : "JOINT ") + item.name + "\n" + indent + "{\n";
        // The root's position channels place it absolutely (readers differ on whether they add its
        // offset, so that is 0); a joint's offset is where it rests in its parent.
        text += indent + "  " + offset(step.item == root ? standin::Vec3{} : transformAt(step.item, 0).translation);
        const bool positions = step.item == root || moves[step.item];
        text += indent + (positions ? "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                    : "  CHANNELS 3 Zrotation Xrotation Yrotation\n");
        written.push_back(step.item);
        steps.push_back({step.item, step.depth, true});
        if (children[step.item].empty()) {
            // The end site along the joint's own offset, as long as its rest length.
            const standin::Vec3 own = transformAt(step.item, 0).translation;
            const double length = std::sqrt(own.x * own.x + own.y * own.y + own.z * own.z);
            const double rest = item.restLength * uniformScale(item.world[0].scale);
            const standin::Vec3 tip =
                length > 0.0 && step.item != root
                    ? standin::Vec3{own.x / length * rest, own.y / length * rest, own.z / length * rest}
                    : standin::Vec3{0.0, rest, 0.0};
            text += indent + "  End Site\n" + indent + "  {\n" + indent + "    " + offset(tip) + indent + "  }\n";
        }
        for (auto it = children[step.item].rbegin(); it != children[step.item].rend(); ++it)
            steps.push_back({*it, step.depth + 1, false});
    }

    const std::size_t n = baked.times.size();
    const double frameTime =
        n > 1 ? (baked.times[n - 1] - baked.times[0]) / static_cast<double>(n - 1) : 1.0 / baked.fps;
    text += "MOTION\nFrames: " + std::to_string(baked.times.size()) + "\nFrame Time: " + number(frameTime) + "\n";
    std::vector<standin::Vec3> previous(items.size());
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    for (std::size_t t = 0; t < baked.times.size(); ++t) {
        std::string row;
        for (const std::size_t i : written) {
            const FileTransform& f = transformAt(i, t);
            if (i == root || moves[i])
                row += number(f.translation.x) + " " + number(f.translation.y) + " " + number(f.translation.z) + " ";
            standin::Vec3 angles = zxyAngles(quaternionMatrix(f.rotation));
            if (t > 0) angles = nearestEulerAngles(angles, previous[i]);
            previous[i] = angles;
            row += number(angles.x * kDegrees) + " " + number(angles.y * kDegrees) + " " + number(angles.z * kDegrees) +
                   " ";
        }
        row.back() = '\n';
        text += row;
    }
    return text;
}

}  // namespace qm_cli
