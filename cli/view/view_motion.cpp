/*
 * Gathers a run's motion into flat arrays of floats for the page. The constructor fixes the
 * scene's bones and their joints; during the run the bone reading writes world positions into an
 * array sized beforehand, while add appends one record per handler instance for each time. The
 * names and lengths of the rigs are taken once, from the first sample. Samples must be added in
 * the order of their sample numbers, so that times, records and bone positions line up.
 */
#include "cli/view/view_motion.h"

#include <array>
#include <limits>
#include <unordered_map>

#include "cli/session/handler_instances.h"
#include "cli/session/stretch_limits.h"

namespace qm_cli {

namespace {

// Zero is a valid coordinate, angle or distance, so a missing number needs NaN to stand apart.
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

std::string nameOf(const standin::Host& host, standin::ItemId item) {
    return item == standin::kNone ? std::string() : host.scene().name(item);
}

ViewRig rigOf(const standin::Host& host, const HandlerInstance& instance, const InstanceSettings& settings,
              const InstanceSample& first) {
    ViewRig rig;
    rig.label = instanceLabel(instance);
    rig.item = instance.itemName;
    rig.index = instance.indexOnItem;
    rig.upper = nameOf(host, first.chain.upper);
    rig.middle = nameOf(host, first.chain.middle);
    rig.end = nameOf(host, first.chain.end);
    rig.controller = nameOf(host, first.chain.controller);
    rig.len0 = first.chain.len0;
    rig.len1 = first.chain.len1;
    rig.autoStretch = settings.autoStretch;
    rig.maxStretch = settings.maxStretch;
    rig.smoothHandover = settings.smoothHandover;
    return rig;
}

void putVector(float* at, const standin::Vec3& v) {
    at[0] = static_cast<float>(v.x);
    at[1] = static_cast<float>(v.y);
    at[2] = static_cast<float>(v.z);
}

// The pose holds only the chain's items that exist (and the end bone's tip after them): each
// goes to its own slot, so that the page knows which point is which.
void putJoints(float* at, const InstanceSample& sample) {
    const LimbChain& chain = sample.chain;
    const std::array<standin::ItemId, kViewJointCount - 1> items{chain.root, chain.upper, chain.middle, chain.end};
    const std::vector<standin::Vec3>& joints = sample.pose.joints;
    // Counts through the joints present, while slot counts through the fixed places. With no
    // middle bone, joints 0, 1 and 2 go to slots 0, 1 and 3, and joint 3, the tip, to slot 4.
    std::size_t next = 0;
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        if (items[slot] != standin::kNone && next < joints.size()) {
            putVector(at + 3 * slot, joints[next++]);
        } else {
            at[3 * slot] = at[3 * slot + 1] = at[3 * slot + 2] = kMissing;
        }
    }
    float* tip = at + 3 * (kViewJointCount - 1);
    if (next < joints.size()) {
        putVector(tip, joints[next]);
    } else {
        tip[0] = tip[1] = tip[2] = kMissing;
    }
}

// Tested from the farthest limit inwards, so the first match decides. A reach exactly at softEnd
// is still Soft, and one exactly at stretchStart still Bent.
ViewRegion regionAt(double reach, const StretchLimits& limits) {
    if (isCapped(reach, limits)) return ViewRegion::Capped;
    if (reach > limits.softEnd) return ViewRegion::Stretching;
    if (reach > limits.stretchStart) return ViewRegion::Soft;
    return ViewRegion::Bent;
}

std::vector<ViewJoint> jointsOf(const standin::Scene& scene, const std::vector<standin::ItemId>& bones) {
    // Filled for all bones before any parent is looked up, because a bone may stand in the scene's
    // order before the bone above it.
    std::unordered_map<standin::ItemId, int> index;
    for (std::size_t i = 0; i < bones.size(); ++i)
        index.emplace(bones[i], static_cast<int>(i));
    std::vector<ViewJoint> joints;
    joints.reserve(bones.size());
    for (const standin::ItemId bone : bones) {
        ViewJoint joint{scene.name(bone), -1};
        // Climbs past items that are not bones: for bone A, a null, then bone B beneath it, B gets
        // A's index. When the climb ends without a bone, parent stays -1.
        for (standin::ItemId above = scene.parent(bone); above != standin::kNone; above = scene.parent(above)) {
            const auto found = index.find(above);
            if (found != index.end()) {
                joint.parent = found->second;
                break;
            }
        }
        joints.push_back(std::move(joint));
    }
    return joints;
}

}  // namespace

std::vector<standin::ItemId> skeletonBones(const standin::Scene& scene) {
    std::vector<standin::ItemId> bones;
    for (const standin::ItemId item : scene.items())
        if (scene.kind(item) == standin::ItemKind::Bone) bones.push_back(item);
    return bones;
}

// bones_ is declared before joints_ and jointValues_, so it is filled when they are built from it.
// The positions get their full size here, 3 floats for each time and bone.
ViewMotion::ViewMotion(const standin::Scene& scene, std::size_t times)
    : bones_(skeletonBones(scene)), joints_(jointsOf(scene, bones_)), jointValues_(times * bones_.size() * 3) {}

// The returned function holds this object and the host by reference, so both must stay in place
// while the run uses it. Its sample numbers must stay below the times given to the constructor.
ItemReading ViewMotion::boneReading(standin::Host& host) {
    return {bones_, [this, &host](std::size_t sample, std::size_t bone, double time) {
                const standin::Vec3 at = host.worldPosition(bones_[bone], time);
                // With 4 bones, sample 2 and bone 1 start at float (2 * 4 + 1) * 3 = 27.
                putVector(jointValues_.data() + (sample * bones_.size() + bone) * 3, at);
            }};
}

void ViewMotion::add(const standin::Host& host, const RunRecord& record, const TimeSample& sample) {
    if (times_.empty()) {
        for (std::size_t k = 0; k < record.instances.size(); ++k)
            rigs_.push_back(rigOf(host, record.instances[k], record.settings[k], sample.instances[k]));
    }
    times_.push_back(sample.time);
    const std::size_t start = values_.size();
    // Appends this time's block. With 2 instances a block is 58 floats, so the third time starts
    // at 116 and its second instance at 145.
    values_.resize(start + record.instances.size() * view_record::kSize);
    for (std::size_t k = 0; k < record.instances.size(); ++k) {
        const InstanceSample& s = sample.instances[k];
        float* at = values_.data() + start + k * view_record::kSize;
        putJoints(at + view_record::kJoints, s);
        if (s.pose.hasController) {
            putVector(at + view_record::kController, s.pose.controller);
        } else {
            at[view_record::kController] = at[view_record::kController + 1] = at[view_record::kController + 2] =
                kMissing;
        }
        // The record has four places for keys, 18 to 21; a further channel would run into the
        // rotation at 22.
        for (std::size_t i = 0; i < kOutputChannelCount; ++i)
            at[view_record::kKeys + i] = s.keys[i] ? static_cast<float>(*s.keys[i]) : kMissing;
        putVector(at + view_record::kRotation, s.rotation);
        at[view_record::kEndToController] = s.endToController ? static_cast<float>(*s.endToController) : kMissing;
        at[view_record::kReach] = static_cast<float>(s.reach);
        // Measured only where the chain is complete and there is a controller.
        ViewRegion region = ViewRegion::Unbound;
        at[view_record::kCap] = kMissing;
        if (s.endToController) {
            const InstanceSettings& settings = record.settings[k];
            // Worked out anew for each time, because the chain's rest length and the stretch come
            // from the sample.
            const StretchLimits limits = stretchLimits(s.chain.restLength(), s.stretch, settings);
            region = regionAt(s.reach, limits);
            at[view_record::kCap] = static_cast<float>(limits.cap);
        }
        // Small whole numbers, -1 for Unbound included, are exact in a float.
        at[view_record::kRegion] = static_cast<float>(static_cast<int>(region));
    }
}

}  // namespace qm_cli
