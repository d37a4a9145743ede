// The evaluated motion that the page of `quellomark view` holds: for every time and every
// handler instance one fixed record of single-precision numbers, times first, instances within;
// and for every time the world position of every bone of the scene, its skeleton.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/run/evaluation_run.h"

namespace qm_cli {

// The limb's points in a record: root, upper bone, middle bone (elbow), end item (wrist), the
// end bone's tip. A point the limb does not have is NaN.
inline constexpr std::size_t kViewJointCount = 5;

// Where the controller lies for the limb, as the bones show it.
enum class ViewRegion {
    Unbound = -1,  // the chain is incomplete or there is no controller: nothing was solved
    Bent = 0,  // within reach
    Soft = 1,  // lengthening, still softly bent
    Stretching = 2,  // lengthening straight towards the cap
    Capped = 3,  // beyond the cap: the limb falls short
};

// Offsets of the numbers of one record (in floats).
namespace view_record {
inline constexpr std::size_t kJoints = 0;  // kViewJointCount x (x, y, z), world positions
inline constexpr std::size_t kController = 15;  // x, y, z; NaN without a controller
inline constexpr std::size_t kKeys = 18;  // AngleArm1, AngleArm2 (radians), ZPosArm2, ZPosArm3; NaN when missing
inline constexpr std::size_t kRotation = 22;  // heading, pitch, bank of the root (radians)
inline constexpr std::size_t kEndToController = 25;  // NaN unless the chain is complete
inline constexpr std::size_t kReach = 26;  // root to controller
inline constexpr std::size_t kCap = 27;  // the distance beyond which the limb is capped; NaN when unbound
inline constexpr std::size_t kRegion = 28;  // a ViewRegion
inline constexpr std::size_t kSize = 29;
}  // namespace view_record

struct ViewRig {
    std::string label;  // as the run table names the instance
    std::string item;
    int index = 0;
    // Names of the limb's items at the first time; empty where there is none.
    std::string upper, middle, end, controller;
    double len0 = 0.0, len1 = 0.0;
    double autoStretch = 0.0, maxStretch = 0.0;
    bool smoothHandover = false;
};

// A bone of the scene as the page draws its skeleton: a joint at the bone's world position,
// joined to the joint of the nearest bone above it (an item wire inserts between two bones is
// passed over). A bone with no bone above it starts a skeleton.
struct ViewJoint {
    std::string name;
    int parent = -1;  // index into the joints; -1 for none
};

// The scene's bones in the order the scene holds them, which the page's joints follow.
std::vector<standin::ItemId> skeletonBones(const standin::Scene& scene);

class ViewMotion {
public:
    // For a run over `times` sampled times of the scene as it is now, whose bones the page joins.
    ViewMotion(const standin::Scene& scene, std::size_t times);
    // What the run reads of the host for the page at each time (streamRun's reading): the world
    // positions of the bones, those run --track reports.
    ItemReading boneReading(standin::Host& host);
    // Takes a sample of SampleDetail::Full, as streamRun hands it over.
    void add(const standin::Host& host, const RunRecord& record, const TimeSample& sample);

    const std::vector<double>& times() const { return times_; }
    const std::vector<ViewRig>& rigs() const { return rigs_; }
    const std::vector<float>& values() const { return values_; }
    const std::vector<ViewJoint>& joints() const { return joints_; }
    // For every time and joint the x, y, z of its world position, in single precision as the rigs'.
    const std::vector<float>& jointValues() const { return jointValues_; }

private:
    std::vector<double> times_;
    std::vector<ViewRig> rigs_;
    std::vector<float> values_;
    std::vector<standin::ItemId> bones_;
    std::vector<ViewJoint> joints_;
    std::vector<float> jointValues_;
};

}  // namespace qm_cli
