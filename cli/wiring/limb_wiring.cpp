/*
 * Rebuilds limbs of a scene so that a solver handler on a root item drives them. Each three-item
 * chain is first measured and checked on the source host, whose scene is evaluated but not edited.
 * The resulting plans then change one JSON copy of the scene through an item table, and the text
 * made from it is opened in the target host, where each root gets its handler and the names of its
 * controller and end. Plans hold item ids of the source scene, and these lead to table entries as
 * long as the saved document lists items in the scene's order.
 */
#include "cli/wiring/limb_wiring.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/session/host_session.h"
#include "cli/session/wire_marks.h"
#include "cli/text/command_error.h"
#include "cli/text/name_text.h"
#include "record/product_names.h"
#include "standin/transform.h"

namespace qm_cli {

namespace {

using Json = nlohmann::ordered_json;
using standin::ItemId;
using standin::kNone;
using standin::Param;
using standin::Vec3;

// Rotations as the host writes them: row vectors, each row the image of a local axis.
struct Mat3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// With row vectors, v times mul(a, b) turns v by a first and then by b. A joint's frame in the
// chain is therefore its own rotation times the frame above it; swapped arguments give another
// rotation.
Mat3 mul(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// For a pure rotation the transpose is the inverse, which is how the callers use it. A matrix that
// may hold scale needs inverted() instead.
Mat3 transposed(const Mat3& a) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

// Takes v from the frame that a describes to the frame around it. With rows (0,1,0), (-1,0,0),
// (0,0,1), the vector (1,0,0) becomes (0,1,0).
Vec3 times(const Vec3& v, const Mat3& a) {
    return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0], v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
            v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}

// Takes heading, pitch and bank in x, y and z, in the radians that anglesOf returns.
Mat3 rotationOf(const Vec3& hpb) {
    const standin::Matrix4 r = standin::rotationHpb(hpb.x, hpb.y, hpb.z);
    Mat3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = r.m[i][j];
    return out;
}

// The heading, pitch and bank of Rz(b)·Rx(p)·Ry(h). The bank is what is left once heading and pitch
// are taken out, which keeps the angles exact near pitch ±90° (a leg that points down).
Vec3 anglesOf(const Mat3& r) {
    // Row 2 is the image of +Z, which the bank leaves alone: (cos p·sin h, -sin p, cos p·cos h).
    // Its x and z parts together have the length |cos p|, so the pitch comes out between -90° and
    // 90°.
    const double across = std::hypot(r.m[2][0], r.m[2][2]);
    const double p = std::atan2(-r.m[2][1], across);
    // At pitch ±90° row 2 has no x or z part left, and heading and bank turn about the same line.
    // Heading is then set to 0 and the bank takes up the whole turn.
    const double h = across < 1e-12 ? 0.0 : std::atan2(r.m[2][0], r.m[2][2]);
    // Multiplying by the inverse of the heading and pitch part leaves Rz(b), whose first row is
    // (cos b, sin b, 0).
    const Mat3 bank = mul(r, transposed(rotationOf({h, p, 0.0})));
    return {h, p, std::atan2(bank.m[0][1], bank.m[0][0])};
}

Mat3 upperBlock(const standin::Matrix4& a) {
    Mat3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][j];
    return out;
}

std::optional<Mat3> inverted(const Mat3& a) {
    const auto& m = a.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The limit is far below what small scales give: 1e-6 on each axis has the determinant 1e-18
    // and still inverts. A flat or non-finite matrix gives no result, and the caller has to handle
    // that.
    if (!std::isfinite(det) || std::abs(det) < 1e-300) return std::nullopt;
    Mat3 r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scaled(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The part of v at right angles to the axis. The axis must have length 1: with length 2, four
// times the right amount would be taken away.
Vec3 without(const Vec3& v, const Vec3& unitAxis) { return minus(v, scaled(unitAxis, dot(v, unitAxis))); }

// The bend side is averaged over at most this many times of the motion.
constexpr std::size_t kMostBendSamples = 10000;
// The frames of the motion that wire follows: a million are over nine hours at 30 frames per second.
constexpr std::size_t kMostMotionFrames = 1000000;

constexpr Param kParams[] = {Param::Position, Param::Rotation, Param::Scale, Param::Pivot, Param::PivotRotation};

// What one limb becomes, worked out on the source scene.
struct LimbPlan {
    // Ids in the source scene. They stay usable while the limbs are rewritten, because the
    // rewriting works on a JSON copy.
    ItemId upper = kNone, middle = kNone, end = kNone;
    ItemId parent = kNone;  // the upper joint's parent in the source
    bool reuseParent = false;  // the parent becomes the root
    std::string rootName;
    // The rows are the root's x, y and z axes, so the transpose carries vectors from the parent's
    // frame into the root's.
    Mat3 frame;  // the root's frame in the parent's, at rest: +Z along the upper bone, +Y the bend's side
    Vec3 rootPivotRotation;  // the root's new pivot rotation
    // A joint 50 units away under a parent of world size 0.01 gives 0.5.
    double upperLength = 0.0, middleLength = 0.0;  // in world units
    // The parent's size in the world: the root undoes it, so that the solve, which measures the
    // controller's distance in world units and the bones' lengths in the root's, sees one unit.
    double worldScale = 1.0;
    // In the end item's own units, unlike the two lengths above, because the end item is given the
    // size factor as a scale of its own.
    double endRestLength = 0.0;
    Vec3 endPivotRotation;
    // A vector in the old bone's coordinates times this turn is the same vector in the new bone's.
    // The new bones lose their pivot rotation, so at rest both lie in the root's frame.
    Mat3 upperTurn, middleTurn;  // the turn of the upper and middle bones' rest frames, old to new
    // What each item whose frame turns keeps of its frame in the source (see wire_marks.h).
    struct SourceFrameOf {
        ItemId item;
        Mat3 turn;
        double scale;
    };
    std::vector<SourceFrameOf> sourceFrames;
    std::string controller;
    bool makeController = false;
    // World positions by time; empty when an existing controller is used.
    std::vector<std::pair<double, Vec3>> controllerPath;
    WiredLimb report;
};

// Counts top as part of its own subtree. The callers rely on it to refuse the upper bone as its
// own controller, and the same limb asked for twice.
bool inSubtree(const standin::Scene& scene, ItemId item, ItemId top) {
    for (ItemId up = item; up != kNone; up = scene.parent(up))
        if (up == top) return true;
    return false;
}

std::vector<ItemId> subtreeOf(const standin::Scene& scene, ItemId top) {
    std::vector<ItemId> out{top};
    // out is both the result and the queue, and grows while it is read. The loop goes by index
    // because push_back may move the storage, which would break iterators.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const ItemId child : scene.children(out[i]))
            out.push_back(child);
    return out;
}

// True when the three axes hold restValue throughout: no driver, and no key with another value. An
// axis without keys passes. The comparison is exact, so a scale key of 1.0000001 counts as a
// change.
bool channelIsDefault(const standin::Scene& scene, ItemId item, Param param, double restValue) {
    for (int c = 0; c < 3; ++c) {
        if (scene.driver(item, param, c) != nullptr) return false;
        for (const standin::KeyData& key : scene.keys(scene.paramEnvelope(item, param, c)))
            if (key.value != restValue) return false;
    }
    return true;
}

// Walks up to the top of the hierarchy, since a key on an ancestor moves the item too.
std::set<double> keyTimesOf(const standin::Scene& scene, ItemId item) {
    std::set<double> times;
    for (ItemId up = item; up != kNone; up = scene.parent(up)) {
        for (const Param param : kParams) {
            for (int c = 0; c < 3; ++c) {
                for (const standin::KeyData& key : scene.keys(scene.paramEnvelope(up, param, c)))
                    times.insert(key.time);
                // A driven channel changes when the envelope it reads does, so the keys of that
                // envelope count as well.
                const standin::EnvelopeId source = scene.driverSource(up, param, c);
                if (source != standin::kNone)
                    for (const standin::KeyData& key : scene.keys(source))
                        times.insert(key.time);
            }
        }
    }
    return times;
}

ItemId limbItem(const standin::Scene& scene, const std::string& name, const std::string& role) {
    const ItemId item = scene.findItem(name);
    if (item == kNone) throw CommandError("the limb's " + role + " " + quotedName(name) + " is no item of the scene");
    const standin::ItemKind kind = scene.kind(item);
    if (kind != standin::ItemKind::Object && kind != standin::ItemKind::Bone)
        throw CommandError("the limb's " + role + " " + quotedName(name) + " is a " + standin::kindName(kind) +
                           ", not a bone or an object");
    return item;
}

// Without a name, takes the first child, the same rule by which the finished chain is found. A
// given name must be that of a direct child; an item further down is refused.
ItemId childOfLimb(const standin::Scene& scene, ItemId above, const std::string& named, const std::string& role) {
    if (named.empty()) {
        const ItemId child = scene.firstChild(above);
        if (child == kNone)
            throw CommandError("the chain is too short: " + quotedName(scene.name(above)) + " has no child for the " +
                               role);
        const standin::ItemKind kind = scene.kind(child);
        if (kind != standin::ItemKind::Object && kind != standin::ItemKind::Bone)
            throw CommandError("the limb's " + role + " " + quotedName(scene.name(child)) + " is a " +
                               standin::kindName(kind) + ", not a bone or an object");
        return child;
    }
    const ItemId item = limbItem(scene, named, role);
    if (scene.parent(item) != above)
        throw CommandError("the limb's " + role + " " + quotedName(named) + " is no child of " +
                           quotedName(scene.name(above)));
    return item;
}

// The cube root of the volume of the item's world matrix at t; 1 where only rounding parts it
// from 1; none for a matrix without volume.
std::optional<double> uniformSize(standin::Host& host, ItemId item, double t) {
    host.evaluate(t);
    const Mat3 world = upperBlock(host.worldMatrix(item, t));
    const auto& m = world.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Scales of 2, 2 and 2 have the determinant 8 and the size 2, and so do scales of 1, 1 and 8.
    // The absolute value lets a mirrored parent count by its size.
    const double size = std::cbrt(std::abs(det));
    if (!std::isfinite(size) || !(size > 1e-12)) return std::nullopt;
    // The exact 1.0 matters: rewireLimb, scaleBy and setSourceFrame compare with 1.0 to decide
    // whether a scale is written.
    return std::abs(size - 1.0) < 1e-12 ? 1.0 : size;
}

bool hasHandlers(const standin::Host& host, ItemId item) { return !host.instancesOn(item).empty(); }

// The stem and the suffix, or the stem, a number from 2 and the suffix when that name is taken.
std::string freeName(const standin::Scene& scene, const std::set<std::string>& taken, const std::string& stem,
                     const std::string& suffix) {
    std::string name = stem + suffix;
    // takenNames covers the names planned for earlier limbs, which the scene does not hold yet.
    // Without it two limbs whose upper bones share a name would get the same root name.
    for (int n = 2; scene.findItem(name) != kNone || taken.count(name) != 0; ++n)
        name = stem + std::to_string(n) + suffix;
    return name;
}

bool nameIsUnique(const standin::Scene& scene, ItemId item) {
    const std::string& name = scene.name(item);
    for (const ItemId other : scene.items())
        if (other != item && scene.name(other) == name) return false;
    return true;
}

// The scene's frames from the first to the last of the key times (the motion is constant outside
// them), and the key times themselves; the frame at the start of the range when nothing is keyed.
std::vector<double> framesOfMotion(const standin::Scene& scene, const std::set<double>& keyTimes) {
    std::set<double> times = keyTimes;
    const double fps = scene.fps();
    std::int64_t first = scene.firstFrame();
    std::int64_t last = scene.lastFrame();
    if (!keyTimes.empty()) {
        // The margin keeps a key on its frame when rounding puts it just beside:
        // 3.0000000000000004 would otherwise go up to 4. The walk is clipped to the scene's range,
        // but key times outside that range stay in the result.
        first = std::max(first, static_cast<std::int64_t>(std::ceil(*keyTimes.begin() * fps - 1e-9)));
        last = std::min(last, static_cast<std::int64_t>(std::floor(*keyTimes.rbegin() * fps + 1e-9)));
    } else {
        last = first;
    }
    // Tested before the loop, so that too long a range is refused before its times are stored. A
    // difference of 1000000 means 1000001 frames, the first count that is too many.
    if (last - first >= static_cast<std::int64_t>(kMostMotionFrames))
        throw CommandError("the motion spans " + std::to_string(last - first + 1) + " frames, more than the " +
                           std::to_string(kMostMotionFrames) + " wire follows");
    for (std::int64_t frame = first; frame <= last; ++frame) {
        const double t = static_cast<double>(frame) / fps;
        // A frame on a key (up to rounding) is that key.
        const auto next = keyTimes.lower_bound(t - 1e-9);
        // Without the tolerance, a frame that differs from a key by rounding would be a second
        // sample at almost the same time, and a made controller would get two keys there.
        if (next == keyTimes.end() || *next > t + 1e-9) times.insert(t);
    }
    return {times.begin(), times.end()};
}

// The side the middle joint bends to over the source motion, in the parent's frame.
Vec3 bendSide(standin::Host& host, const LimbPlan& plan) {
    const standin::Scene& scene = host.scene();
    Vec3 sum;
    const std::vector<double> samples = framesOfMotion(scene, keyTimesOf(scene, plan.end));
    // 9999 samples give a stride of 1 and are used in full; 25000 give a stride of 3, which uses
    // 8334.
    const std::size_t stride = samples.size() / kMostBendSamples + 1;
    for (std::size_t i = 0; i < samples.size(); i += stride) {
        const double t = samples[i];
        host.evaluate(t);
        const Vec3 a = host.worldPosition(plan.upper, t);
        const Vec3 b = host.worldPosition(plan.middle, t);
        const Vec3 c = host.worldPosition(plan.end, t);
        const Vec3 line = minus(c, a);
        const double length = norm(line);
        // When the end sits on the upper joint, the line between them has no direction to measure
        // a bend from. The negated test also skips NaN.
        if (!(length > 1e-12)) continue;
        const Vec3 side = without(minus(b, a), scaled(line, 1.0 / length));
        const double size = norm(side);
        // A limb this close to straight has no clear side. Without the test, rounding noise would
        // be scaled up to a unit vector and count as much as a real bend.
        if (!(size > 1e-6 * length)) continue;
        Vec3 local = scaled(side, 1.0 / size);
        if (plan.parent != kNone) {
            // The inverse brings the world direction back into the parent's frame, which takes out
            // the parent's own motion: a character that turns round by 180° does not flip the
            // side. A parent without volume at this time gives no sample.
            const std::optional<Mat3> inverse = inverted(upperBlock(host.worldMatrix(plan.parent, t)));
            if (!inverse) continue;
            local = times(local, *inverse);
            const double n = norm(local);
            if (!(n > 0.0)) continue;
            local = scaled(local, 1.0 / n);
        }
        // Each sample counts with length 1 however deep the bend is. Opposite sides cancel, so the
        // sum can be near zero, as it is when no sample bends, and planLimb needs its fallbacks.
        sum = plus(sum, local);
    }
    return sum;
}

// Checks one limb and works out what rewireLimb will write, leaving the scene's items as they are.
// The limbs share takenNames, which gathers the names of their roots and made controllers, so they
// are planned one after another. Throws CommandError when the limb does not fit.
LimbPlan planLimb(standin::Host& host, const LimbRequest& request, const WireRequest& wire,
                  std::set<std::string>& takenNames) {
    const standin::Scene& scene = host.scene();
    LimbPlan plan;
    plan.upper = limbItem(scene, request.upper, "upper bone");
    plan.middle = childOfLimb(scene, plan.upper, request.middle, "middle bone");
    plan.end = childOfLimb(scene, plan.middle, request.end, "end item");
    plan.parent = scene.parent(plan.upper);
    for (const ItemId item : {plan.upper, plan.middle, plan.end})
        if (hasHandlers(host, item))
            throw CommandError(quotedName(scene.name(item)) + " carries a motion handler; wire takes limbs without");
    // The end item is not tested here, since its scale keys are kept and multiplied by the
    // parent's size in rewireLimb.
    for (const ItemId item : {plan.upper, plan.middle})
        if (!channelIsDefault(scene, item, Param::Scale, 1.0) || !channelIsDefault(scene, item, Param::Pivot, 0.0))
            throw CommandError("the limb's bone " + quotedName(scene.name(item)) +
                               " has a scale or a pivot of its own, which a Quellomark limb bone cannot keep");

    // The rest pose is read from the keyed values at the scene's first frame.
    const double t0 = static_cast<double>(scene.firstFrame()) / scene.fps();
    // A child that sits at its bone's joint belongs at the bone's tip, rest length along its +Z.
    auto jointOf = [&](ItemId item, ItemId bone) {
        const Vec3 at = scene.keyedParam(item, Param::Position, t0);
        if (norm(at) == 0.0 && scene.kind(bone) == standin::ItemKind::Bone)
            return Vec3{0.0, 0.0, scene.restLength(bone)};
        return at;
    };
    const Vec3 middleAt = jointOf(plan.middle, plan.upper);
    const Vec3 endAt = jointOf(plan.end, plan.middle);
    const Mat3 upperFrame = rotationOf(scene.keyedParam(plan.upper, Param::PivotRotation, t0));
    // Pivot rotations stack along the chain, so the three frames are all expressed in the parent's
    // frame. The Rotation channels play no part in the rest pose.
    const Mat3 middleFrame = mul(rotationOf(scene.keyedParam(plan.middle, Param::PivotRotation, t0)), upperFrame);
    const Mat3 endFrame = mul(rotationOf(scene.keyedParam(plan.end, Param::PivotRotation, t0)), middleFrame);
    if (plan.parent != kNone) {
        // Measured once, at the first frame, and used as one constant for the whole motion.
        const std::optional<double> size = uniformSize(host, plan.parent, t0);
        if (!size)
            throw CommandError("the limb's parent " + quotedName(scene.name(plan.parent)) +
                               " has no size in the world (a scale of 0)");
        plan.worldScale = *size;
    }
    plan.upperLength = norm(middleAt) * plan.worldScale;
    plan.middleLength = norm(endAt) * plan.worldScale;
    // The axes below are divided by these distances, so a chain link without length has to stop
    // here. The message names the middle item when the upper bone is too short, otherwise the end.
    if (!(plan.upperLength > 1e-9) || !(plan.middleLength > 1e-9))
        throw CommandError(
            "the chain is too short: " + quotedName(scene.name(plan.upperLength > 1e-9 ? plan.end : plan.middle)) +
            " sits at the joint above it");

    // The root's frame: +Z along the upper bone at rest, +Y where the middle joint goes.
    const Vec3 upperLine = times(middleAt, upperFrame);
    const Vec3 z = scaled(upperLine, 1.0 / norm(upperLine));
    const Vec3 middleLine = times(endAt, middleFrame);
    // 0 for a limb that is straight at rest, 90 for a right angle. Rounding can give a cosine of
    // 1.0000000000000002, for which acos returns NaN without the clamp.
    plan.report.restBendDegrees =
        std::acos(std::clamp(dot(middleLine, z) / norm(middleLine), -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
    // The side comes from the motion if it bends, then from the bend at rest, then from a fixed
    // axis. What lies along z is taken out in each case, since y must be at right angles to it.
    Vec3 y = without(bendSide(host, plan), z);
    if (!(norm(y) > 1e-6)) y = without(middleLine, z);
    if (!(norm(y) > 1e-6 * plan.middleLength)) {
        y = without(Vec3{0.0, 1.0, 0.0}, z);
        // The length left of the Y axis is the sine of its angle to the bone, so 0.1 is about
        // 5.7°. A bone that runs so close to Y is nearly square to X, which then serves.
        if (!(norm(y) > 0.1)) y = without(Vec3{1.0, 0.0, 0.0}, z);
    }
    y = scaled(y, 1.0 / norm(y));
    // This order makes the frame right-handed: y = (0,1,0) and z = (0,0,1) give x = (1,0,0). A
    // mirrored frame could not be expressed by the angles that anglesOf returns.
    const Vec3 x = cross(y, z);
    plan.frame.m[0][0] = x.x, plan.frame.m[0][1] = x.y, plan.frame.m[0][2] = x.z;
    plan.frame.m[1][0] = y.x, plan.frame.m[1][1] = y.y, plan.frame.m[1][2] = y.z;
    plan.frame.m[2][0] = z.x, plan.frame.m[2][1] = z.y, plan.frame.m[2][2] = z.z;
    const Mat3 back = transposed(plan.frame);
    plan.upperTurn = mul(upperFrame, back);
    plan.middleTurn = mul(middleFrame, back);
    // The middle bone's rest frame becomes the root's, so the end item has to hold the difference.
    // Turned by plan.frame again, this product gives back endFrame.
    plan.endPivotRotation = anglesOf(mul(endFrame, back));
    const ItemId endChild = scene.firstChild(plan.end);
    plan.endRestLength = scene.kind(plan.end) == standin::ItemKind::Bone ? scene.restLength(plan.end)
                         : endChild != kNone ? norm(scene.keyedParam(endChild, Param::Position, t0))
                                             : 0.0;

    // A parent that sits at the upper joint with nothing else to do is the root; else one is made.
    const ItemId p = plan.parent;
    // The root gets a new pivot rotation, perhaps a scale, and the handler, so a parent is taken
    // over just when nothing else hangs on it or turns it. Its position may be animated and its
    // pivot rotation may be set. Its name must be unique because the drivers refer to the root by
    // name.
    plan.reuseParent =
        p != kNone && scene.kind(p) == standin::ItemKind::Object && scene.children(p).size() == 1 &&
        !hasHandlers(host, p) && nameIsUnique(scene, p) && channelIsDefault(scene, plan.upper, Param::Position, 0.0) &&
        channelIsDefault(scene, p, Param::Rotation, 0.0) && channelIsDefault(scene, p, Param::Scale, 1.0) &&
        channelIsDefault(scene, p, Param::Pivot, 0.0) && takenNames.count(scene.name(p)) == 0;
    if (plan.reuseParent) {
        plan.rootName = scene.name(p);
        // plan.frame is expressed in the parent's frame. A reused root is that parent, so its old
        // pivot rotation follows; a made root is a child of it and needs the frame alone.
        plan.rootPivotRotation = anglesOf(mul(plan.frame, rotationOf(scene.keyedParam(p, Param::PivotRotation, t0))));
    } else {
        plan.rootName = freeName(scene, takenNames, scene.name(plan.upper), kWireRootSuffix);
        plan.rootPivotRotation = anglesOf(plan.frame);
    }
    takenNames.insert(plan.rootName);

    // The frames the two bones (and a parent made the root) had, for an export to give back.
    const auto sourceFrame = [&](ItemId item, const Mat3& turn) {
        // The turn that sourceFrameOf reports goes first and this wiring's turn second, and the
        // scales multiply: a reported 1 under a parent of size 0.01 is kept as 0.01.
        const SourceFrame before = sourceFrameOf(scene, item);
        return LimbPlan::SourceFrameOf{item, mul(rotationOf(before.turn), turn), before.scale * plan.worldScale};
    };
    plan.sourceFrames.push_back(sourceFrame(plan.upper, plan.upperTurn));
    plan.sourceFrames.push_back(sourceFrame(plan.middle, plan.middleTurn));
    // The parent's frame P becomes plan.frame times P, so the turn from old to new is the
    // transpose of plan.frame, whatever P was.
    if (plan.reuseParent) plan.sourceFrames.push_back(sourceFrame(p, transposed(plan.frame)));

    // The controller.
    const std::string endName = scene.name(plan.end);
    if (wire.pin) {
        // A pin without an item name follows the limb's own end.
        const ItemId followed = wire.pinItem.empty() ? plan.end : scene.findItem(wire.pinItem);
        if (followed == kNone) throw CommandError("--pin: the scene has no item named " + quotedName(wire.pinItem));
        plan.controller = endName + qm::kControllerSuffix;
        if (scene.findItem(plan.controller) != kNone || takenNames.count(plan.controller) != 0)
            throw CommandError("an item named " + quotedName(plan.controller) +
                               " exists already: name the controller with --controller");
        takenNames.insert(plan.controller);
        plan.makeController = true;
        // Keyed at the source's keys and at the frames between them, so that the controller follows
        // the path frame by frame also where the source is keyed sparsely.
        const std::vector<double> times = framesOfMotion(scene, keyTimesOf(scene, followed));
        for (const double t : times) {
            host.evaluate(t);
            plan.controllerPath.emplace_back(t, host.worldPosition(followed, t));
        }
        plan.report.pinnedTo = scene.name(followed);
    } else {
        const ItemId controller = scene.findItem(wire.controller);
        if (controller == kNone)
            throw CommandError("--controller: the scene has no item named " + quotedName(wire.controller));
        // Both directions are refused: a controller inside the limb would be moved by the solve
        // that aims at it, and one above would carry the limb along.
        if (inSubtree(scene, controller, plan.upper) || (plan.reuseParent && controller == p))
            throw CommandError("the controller " + quotedName(wire.controller) + " is part of the limb of " +
                               quotedName(request.upper));
        if (inSubtree(scene, plan.upper, controller))
            throw CommandError("the controller " + quotedName(wire.controller) + " holds the limb of " +
                               quotedName(request.upper) + ", which would follow it");
        if (!nameIsUnique(scene, controller))
            throw CommandError("the controller's name " + quotedName(wire.controller) +
                               " is not unique, and the handler finds its controller by name");
        plan.controller = wire.controller;
    }

    WiredLimb& r = plan.report;
    r.root = plan.rootName;
    r.rootInserted = !plan.reuseParent;
    r.rootParent = p == kNone ? std::string() : scene.name(p);
    r.upper = scene.name(plan.upper);
    r.middle = scene.name(plan.middle);
    r.end = endName;
    r.controller = plan.controller;
    r.controllerMade = plan.makeController;
    r.controllerKeys = plan.controllerPath.size();
    return plan;
}

// ---- The scene file, rewritten ----

const char* channel(Param param, int c) { return standin::channelName(param, c); }

// Clears keys and drivers on the three axes, and the field itself once it is empty. New values
// need this first, because setKeys writes nothing for zeros and old keys would stay in force.
void dropChannels(Json& item, Param param) {
    for (const char* field : {"motion", "drivers"}) {
        if (!item.contains(field)) continue;
        for (int c = 0; c < 3; ++c)
            item[field].erase(channel(param, c));
        if (item[field].empty()) item.erase(field);
    }
}

// Rounding leaves values such as 2e-17 where a rigger would type 0.
double tidy(double value) { return std::abs(value) < 1e-14 ? 0.0 : value; }

// Keys of a parameter channel; a channel of zeros is left out, as it holds 0 without keys.
void setKeys(Json& item, Param param, int c, const std::vector<std::pair<double, double>>& keys) {
    Json out = Json::array();
    bool zeros = true;
    for (const auto& [t, v] : keys) {
        out.push_back(Json::array({t, tidy(v)}));
        zeros = zeros && tidy(v) == 0.0;
    }
    // Zeros are judged after tidying, so a channel that stays at 2e-17 is left out too. An empty
    // list of keys writes nothing.
    if (!zeros) item["motion"][channel(param, c)] = std::move(out);
}

// One key at time 0 holds the value for the whole motion. For (0, 0.5, 0) just the second axis
// gets a channel.
void setConstant(Json& item, Param param, const Vec3& value) {
    dropChannels(item, param);
    const double v[3] = {value.x, value.y, value.z};
    for (int c = 0; c < 3; ++c)
        setKeys(item, param, c, {{0.0, v[c]}});
}

// The item's turn (and scale) from its frame now to its frame in the source, as a channel group
// of its own.
void setSourceFrame(Json& item, const Mat3& turn, double scale) {
    // The list is rebuilt without an older group of this name, so an item that is wired again has
    // one such group. The other groups keep their order.
    Json groups = Json::array();
    if (item.contains("groups"))
        for (const Json& group : item["groups"])
            if (group.value("name", "") != kSourceFrameGroup) groups.push_back(group);
    const Vec3 angles = anglesOf(turn);
    Json envelopes = Json::array();
    for (int c = 0; c < 3; ++c)
        envelopes.push_back(
            {{"name", kSourceFrameChannels[c]}, {"keys", Json::array({Json::array({0.0, tidy(angles[c])})})}});
    if (scale != 1.0)
        envelopes.push_back({{"name", kSourceFrameScale}, {"keys", Json::array({Json::array({0.0, scale})})}});
    groups.push_back({{"name", kSourceFrameGroup}, {"envelopes", std::move(envelopes)}});
    item["groups"] = std::move(groups);
}

// The root is referred to by name, which is why planLimb makes sure that the name is unique.
Json driverOn(const std::string& root, const char* solverChannel, double offset) {
    Json driver{{"item", root}, {"groups", Json::array({qm::kSolverGroupName})}, {"channel", solverChannel}};
    if (offset != 0.0) driver["offset"] = offset;
    return driver;
}

// Every scale key of the item times `factor`.
void scaleBy(Json& item, double factor) {
    if (factor == 1.0) return;
    for (int c = 0; c < 3; ++c) {
        const char* name = channel(Param::Scale, c);
        // An axis without keys holds 1, so the factor itself becomes its value. Keyed axes are
        // multiplied key by key.
        if (!item.contains("motion") || !item["motion"].contains(name)) {
            item["motion"][name] = Json::array({Json::array({0.0, factor})});
            continue;
        }
        for (Json& key : item["motion"][name]) {
            // A key is either a pair of time and value or an object with a value field.
            Json& value = key.is_array() ? key[1] : key["value"];
            if (value.is_number()) value = value.get<double>() * factor;
        }
    }
}

// An item's position keys and pivot rotation turned by `turn` and its size made `factor` times
// as large, so that it keeps its place and size in the world under a parent whose frame turned
// the other way and shrank by that factor.
void turnItem(const standin::Scene& scene, ItemId item, Json& json, const Mat3& turn, double factor, double t0) {
    // The turn mixes the axes, so each needs a key wherever another has one: keys on x at 0 and on
    // y at 1 give keys at both times on each axis that is written.
    std::set<double> keyTimes;
    for (int c = 0; c < 3; ++c)
        for (const standin::KeyData& key : scene.keys(scene.paramEnvelope(item, Param::Position, c)))
            keyTimes.insert(key.time);
    // A position that is not zero but has no keys is saved as one key; the drop below would
    // otherwise lose it.
    if (keyTimes.empty() && norm(scene.keyedParam(item, Param::Position, t0)) != 0.0) keyTimes.insert(t0);
    dropChannels(json, Param::Position);
    std::vector<std::pair<double, double>> keys[3];
    for (const double t : keyTimes) {
        // Read from the source scene, so clearing the JSON channels first loses nothing. With a
        // factor of 0.01, a child 50 units away is now 0.5 away under a root scaled by 100.
        const Vec3 p = scaled(times(scene.keyedParam(item, Param::Position, t), turn), factor);
        keys[0].emplace_back(t, p.x), keys[1].emplace_back(t, p.y), keys[2].emplace_back(t, p.z);
    }
    for (int c = 0; c < 3; ++c)
        setKeys(json, Param::Position, c, keys[c]);
    const Mat3 pivot = mul(rotationOf(scene.keyedParam(item, Param::PivotRotation, t0)), turn);
    setConstant(json, Param::PivotRotation, anglesOf(pivot));
    scaleBy(json, factor);
}

// The document's items with their links as indexes, rewritten and put in order.
class ItemTable {
public:
    // Turns links into node indexes, with -1 for none. An original item's index is its place in
    // the document as read, and it never changes: the creation order is kept apart in order_, so
    // moving an item breaks no link.
    explicit ItemTable(Json& document) : document_(document) {
        Json& items = document_["items"];
        std::map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < items.size(); ++i)
            byName[items[i]["name"].get<std::string>()].push_back(i);
        auto ref = [&](const Json& j) -> long {
            if (j.is_null()) return -1;
            if (j.is_number_unsigned() || j.is_number_integer()) return j.get<long>();
            // A name that several items share means the first of them; an unknown name throws.
            return static_cast<long>(byName.at(j.get<std::string>()).front());
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            const long owner = items[i].contains("owner") ? ref(items[i]["owner"]) : -1;
            // An item without a parent field hangs from its owner, while a parent given as null
            // means none.
            nodes_.push_back({items[i], items[i].contains("parent") ? ref(items[i]["parent"]) : owner, owner});
            order_.push_back(static_cast<long>(i));
        }
        if (document_.contains("selection"))
            for (const Json& j : document_["selection"])
                selection_.push_back(ref(j));
    }

    // The reference points into nodes_, whose storage add() may move, so it must be fetched again
    // after an add.
    Json& item(long i) { return nodes_[static_cast<std::size_t>(i)].json; }
    long& parent(long i) { return nodes_[static_cast<std::size_t>(i)].parent; }
    long& owner(long i) { return nodes_[static_cast<std::size_t>(i)].owner; }

    // The new node has no place in the order yet, and write() would leave it out. placeBefore or
    // placeLast has to follow.
    long add(Json json, long parent) {
        nodes_.push_back({std::move(json), parent, -1});
        return static_cast<long>(nodes_.size() - 1);
    }
    long position(long i) const {
        return static_cast<long>(std::find(order_.begin(), order_.end(), i) - order_.begin());
    }
    // Puts `node` (new, or moved from where it stood) just before `before` in the creation order.
    void placeBefore(long node, long before) {
        // The node is taken out before the target's position is read, since the removal can shift
        // it. Moving 4 before 6 in 4, 5, 6 leaves 5, 6, finds position 1 and gives 5, 4, 6. The
        // two must be different nodes.
        const auto at = std::find(order_.begin(), order_.end(), node);
        if (at != order_.end()) order_.erase(at);
        order_.insert(order_.begin() + position(before), node);
    }
    void placeLast(long node) { order_.push_back(node); }
    std::vector<long> childrenInOrder(long parent) const {
        std::vector<long> out;
        for (const long i : order_)
            if (nodes_[static_cast<std::size_t>(i)].parent == parent) out.push_back(i);
        return out;
    }

    // The items back into the document, each link by name where the name is unique.
    void write() {
        // Names are counted and places noted before the first item is written, because a link may
        // point to an item further down.
        std::map<std::string, int> count;
        std::vector<long> at(nodes_.size(), -1);
        for (std::size_t k = 0; k < order_.size(); ++k) {
            at[static_cast<std::size_t>(order_[k])] = static_cast<long>(k);
            ++count[item(order_[k])["name"].get<std::string>()];
        }
        auto ref = [&](long i) -> Json {
            const std::string name = item(i)["name"].get<std::string>();
            if (count[name] == 1) return name;
            // A shared name cannot serve as a link, so the place in the written list does. The
            // node index would be wrong once items were added or moved.
            return at[static_cast<std::size_t>(i)];
        };
        Json items = Json::array();
        for (const long i : order_) {
            Json j = item(i);
            // The links as read may name an old parent or an outdated place, so they are dropped
            // and written anew from the node, just after the name.
            j.erase("parent");
            j.erase("owner");
            Json out;
            for (auto it = j.begin(); it != j.end(); ++it) {
                out[it.key()] = it.value();
                if (it.key() == "name") {
                    if (parent(i) >= 0) out["parent"] = ref(parent(i));
                    if (owner(i) >= 0) out["owner"] = ref(owner(i));
                }
            }
            items.push_back(std::move(out));
        }
        document_["items"] = std::move(items);
        if (document_.contains("selection")) {
            Json selection = Json::array();
            for (const long i : selection_)
                selection.push_back(ref(i));
            document_["selection"] = std::move(selection);
        }
    }

private:
    struct Node {
        Json json;
        long parent;
        long owner;
    };
    Json& document_;
    std::vector<Node> nodes_;
    std::vector<long> order_;
    std::vector<long> selection_;
};

// The place in the source scene's list serves as the node index in ItemTable. Added nodes go
// behind the original ones and do not disturb it.
long indexOf(const standin::Scene& scene, ItemId item) {
    const std::vector<ItemId> items = scene.items();
    return static_cast<long>(std::find(items.begin(), items.end(), item) - items.begin());
}

// Reads the untouched source scene and writes to the table. The order of steps matters: the made
// root copies the upper joint's position channels before the bones' channels are dropped.
void rewireLimb(const standin::Scene& scene, const LimbPlan& plan, ItemTable& table) {
    const double t0 = static_cast<double>(scene.firstFrame()) / scene.fps();
    const long upper = indexOf(scene, plan.upper);
    const long middle = indexOf(scene, plan.middle);
    const long end = indexOf(scene, plan.end);
    const long parent = plan.parent == kNone ? -1 : indexOf(scene, plan.parent);
    const std::vector<ItemId> subtree = subtreeOf(scene, plan.upper);

    // The root: the parent as it is, turned, or a null object at the upper joint.
    long root = parent;
    // Gives the root a world size of 1: under a parent of size 0.01 its scale is 100.
    const double rootScale = 1.0 / plan.worldScale;
    if (plan.reuseParent) {
        setConstant(table.item(root), Param::PivotRotation, plan.rootPivotRotation);
        if (plan.worldScale != 1.0) setConstant(table.item(root), Param::Scale, {rootScale, rootScale, rootScale});
    } else {
        Json made{{"kind", "object"}, {"name", plan.rootName}};
        Json& upperJson = table.item(upper);
        // The root takes over the upper joint's position keys and drivers and so follows the same
        // path, while the upper bone will sit at the root's origin.
        for (int c = 0; c < 3; ++c) {
            for (const char* field : {"motion", "drivers"})
                if (upperJson.contains(field) && upperJson[field].contains(channel(Param::Position, c)))
                    made[field][channel(Param::Position, c)] = upperJson[field][channel(Param::Position, c)];
        }
        setConstant(made, Param::PivotRotation, plan.rootPivotRotation);
        if (plan.worldScale != 1.0) setConstant(made, Param::Scale, {rootScale, rootScale, rootScale});
        root = table.add(std::move(made), parent);
        // Finds the subtree item that comes first in the creation order, so that the root is
        // created before the bones it will hold and own.
        long first = upper;
        for (const ItemId item : subtree)
            first = table.position(indexOf(scene, item)) < table.position(first) ? indexOf(scene, item) : first;
        table.placeBefore(root, first);
    }

    // The bones of the limb and the bones below it belong to the root now.
    const ItemId oldOwner = scene.owner(plan.upper);
    for (const ItemId item : subtree) {
        const long i = indexOf(scene, item);
        const bool limb = item == plan.upper || item == plan.middle || item == plan.end;
        const ItemId owner = scene.owner(item);
        // Other bones below change owner when theirs was the upper joint's old owner or a limb
        // item. A bone owned by a different object further down keeps that owner.
        if (limb || (scene.kind(item) == standin::ItemKind::Bone &&
                     (owner == oldOwner || owner == plan.upper || owner == plan.middle || owner == plan.end))) {
            Json& json = table.item(i);
            // A former object has no rest length. The 0 is a start value, replaced below for each
            // of the three limb items.
            if (limb && scene.kind(item) != standin::ItemKind::Bone) json["restLength"] = 0.0;
            json["kind"] = "bone";
            table.owner(i) = root;
        }
    }
    table.parent(upper) = root;

    const std::string rootName = plan.rootName;
    const auto& names = qm::kSolverChannelNames;
    for (const long bone : {upper, middle}) {
        Json& json = table.item(bone);
        // Without pivot rotations both bones rest in the root's frame with +Z along the bone, as
        // upperTurn and middleTurn assume.
        for (const Param param : {Param::Position, Param::Rotation, Param::PivotRotation})
            dropChannels(json, param);
    }
    Json& upperJson = table.item(upper);
    upperJson["restLength"] = plan.upperLength;
    // Component 1 is the pitch, a turn about the X axis. The limb therefore bends in the root's
    // Y-Z plane, which is why plan.frame points +Y to the bend's side.
    upperJson["drivers"][channel(Param::Rotation, 1)] = driverOn(rootName, names[0], 0.0);
    Json& middleJson = table.item(middle);
    middleJson["restLength"] = plan.middleLength;
    // The joint lies along the upper bone's +Z, with the bone's length as the driver's offset.
    middleJson["drivers"][channel(Param::Position, 2)] = driverOn(rootName, names[2], plan.upperLength);
    middleJson["drivers"][channel(Param::Rotation, 1)] = driverOn(rootName, names[1], 0.0);
    Json& endJson = table.item(end);
    // The end's own Rotation channels stay; the new pivot rotation makes up for the changed frame
    // above it.
    dropChannels(endJson, Param::Position);
    setConstant(endJson, Param::PivotRotation, plan.endPivotRotation);
    endJson["drivers"][channel(Param::Position, 2)] = driverOn(rootName, names[3], plan.middleLength);
    if (scene.kind(plan.end) != standin::ItemKind::Bone) endJson["restLength"] = plan.endRestLength;
    // Cancels the root's scale of 1/worldScale, so that the end and what hangs from it keep their
    // size in the world.
    scaleBy(endJson, plan.worldScale);

    // The other children of the two bones keep their places in the world.
    for (const auto& [bone, next, turn] :
         {std::tuple{plan.upper, plan.middle, plan.upperTurn}, std::tuple{plan.middle, plan.end, plan.middleTurn}}) {
        for (const ItemId child : scene.children(bone))
            if (child != next) turnItem(scene, child, table.item(indexOf(scene, child)), turn, plan.worldScale, t0);
    }

    for (const LimbPlan::SourceFrameOf& frame : plan.sourceFrames)
        setSourceFrame(table.item(indexOf(scene, frame.item)), frame.turn, frame.scale);

    // The first-children rule finds the chain: each link is its parent's first child.
    for (const auto& [above, link] : {std::pair{upper, middle}, std::pair{middle, end}}) {
        const std::vector<long> children = table.childrenInOrder(above);
        // The first child is the one created first, so the link is moved in the creation order.
        // The root needs no such step: whether reused or made, its one child is the upper bone.
        if (!children.empty() && children.front() != link) table.placeBefore(link, children.front());
    }

    if (plan.makeController) {
        std::vector<std::pair<double, double>> keys[3];
        for (const auto& [t, p] : plan.controllerPath)
            keys[0].emplace_back(t, p.x), keys[1].emplace_back(t, p.y), keys[2].emplace_back(t, p.z);
        Json made{{"kind", "object"}, {"name", plan.controller}};
        for (int c = 0; c < 3; ++c)
            setKeys(made, Param::Position, c, keys[c]);
        // The controller has no parent, so the world positions in the path serve as its keys
        // unchanged.
        table.placeLast(table.add(std::move(made), -1));
    }
}

void refuseOverlaps(const standin::Scene& scene, const std::vector<LimbPlan>& plans) {
    for (std::size_t a = 0; a < plans.size(); ++a) {
        for (std::size_t b = 0; b < plans.size(); ++b) {
            // Each pair is tested both ways round, since the conditions differ for the limb that
            // holds and the limb that is held.
            if (a == b) continue;
            const bool inside = inSubtree(scene, plans[b].upper, plans[a].upper) ||
                                (plans[a].reuseParent && plans[b].parent == plans[a].parent) ||
                                (plans[a].reuseParent && plans[b].upper == plans[a].parent);
            const bool controllerInside =
                !plans[b].makeController && (inSubtree(scene, scene.findItem(plans[b].controller), plans[a].upper));
            if (inside || controllerInside)
                throw CommandError("the limbs of " + quotedName(scene.name(plans[a].upper)) + " and " +
                                   quotedName(scene.name(plans[b].upper)) + " overlap");
        }
    }
}

}  // namespace

// Thigh:Shin:Foot gives three names; Thigh alone leaves the other two empty, and childOfLimb then
// takes first children. Two names, or an empty one as in Thigh::Foot, throw UsageError. Each colon
// separates, so a name that contains one cannot be given.
LimbRequest parseLimbRequest(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
        parts.push_back(text.substr(from, colon - from));
    parts.push_back(text.substr(from));
    for (const std::string& part : parts)
        if (part.empty())
            throw UsageError("--limb " + quotedName(text) + ": a name is empty; give UPPER or UPPER:MIDDLE:END");
    if (parts.size() == 1) return {parts[0], {}, {}};
    if (parts.size() == 3) return {parts[0], parts[1], parts[2]};
    throw UsageError("--limb " + quotedName(text) + ": give UPPER or UPPER:MIDDLE:END");
}

// Limbs are all planned and compared before the document is changed, so a request that fails there
// never opens a scene in target. Later failures, while handlers are applied, leave target with the
// rewired scene open.
WiredScene wireScene(standin::Host& source, standin::Host& target, const std::string& sceneName,
                     const WireRequest& request) {
    const standin::Scene& scene = source.scene();
    std::set<std::string> takenNames;
    std::vector<LimbPlan> plans;
    for (const LimbRequest& limb : request.limbs)
        plans.push_back(planLimb(source, limb, request, takenNames));
    refuseOverlaps(scene, plans);

    Json document = Json::parse(savedSceneText(source));
    ItemTable table(document);
    for (const LimbPlan& plan : plans)
        rewireLimb(scene, plan, table);
    table.write();

    openSceneText(target, document.dump(2), sceneName);
    standin::Scene& wired = target.scene();
    // Noted before the handlers are applied and set again afterwards, so that the saved text has
    // the selection of the scene as opened.
    const std::vector<ItemId> selection = wired.selection();
    WiredScene out;
    for (const LimbPlan& plan : plans) {
        // Drivers and the stored names find the root and the controller by name: both are unique.
        const ItemId root = wired.findItem(plan.rootName);
        std::string error;
        const standin::InstanceId id = target.applyHandler(root, kHandlerServer, error, true);
        if (id == 0) throw CommandError("cannot apply the handler to " + quotedName(plan.rootName) + ": " + error);
        standin::DataStream block;
        // The block that the fresh handler saves serves as the pattern: two names are replaced and
        // the rest goes back as it was. The size test keeps the write at kEndName inside the
        // block.
        if (!target.saveInstanceData(id, block, error) || block.size() <= qm::blockPosition::kEndName)
            throw CommandError("the handler on " + quotedName(plan.rootName) + " saves no data block: " + error);
        block[qm::blockPosition::kControllerName].text = plan.controller;
        block[qm::blockPosition::kEndName].text = plan.report.end;
        if (!target.loadInstanceData(id, block, error))
            throw CommandError("the handler on " + quotedName(plan.rootName) + " takes no data block: " + error);
        out.limbs.push_back(plan.report);
    }
    wired.setSelection(selection);
    // Saved after the loop, so that the text includes the handlers with their names set.
    out.text = savedSceneText(target);
    return out;
}

}  // namespace qm_cli
