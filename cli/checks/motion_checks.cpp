#include "cli/checks/motion_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "cli/text/number_text.h"
#include "cli/session/solver_channel_set.h"
#include "standin/transform.h"

namespace qm_cli {

namespace {

enum class Region { Bent, Soft, Stretched, Capped };

const char* regionName(Region region) {
    switch (region) {
        case Region::Bent:
            return "the bent solve";
        case Region::Soft:
            return "the softly bent stretching solve";
        case Region::Stretched:
            return "the straight stretching solve";
        case Region::Capped:
            return "the capped solve";
    }
    return "";
}

// With stretchStart 10, softEnd 11 and cap 15, a reach of 10 is Bent, 10.5 Soft, 11 and 15
// Stretched, and 15.5 Capped. The cap is tested before the soft range, so it wins if it lies below
// softEnd. A NaN reach fails the first comparison and counts as Bent.
Region regionOf(double reach, const StretchLimits& limits) {
    if (!(reach > limits.stretchStart)) return Region::Bent;
    if (reach > limits.cap) return Region::Capped;
    if (reach - limits.stretchStart < limits.softEnd - limits.stretchStart) return Region::Soft;
    return Region::Stretched;
}

// The distances of the solve the instance's settings choose.
StretchLimits limitsOf(const InstanceSample& s, const InstanceSettings& settings) {
    return stretchLimits(s.chain.restLength(), s.stretch, settings);
}

// The controller beyond what the limb may lengthen to: the sample says so for the default solve;
// the smooth hand-over reaches its cap sooner where Max Stretch is small beside autoStretch.
bool isCappedUnder(const InstanceSample& s, const InstanceSettings& settings) {
    if (!settings.smoothHandover) return s.capped;
    return s.pose.hasController && s.chain.complete && isCapped(s.reach, limitsOf(s, settings));
}

// Where the hand is meant to be within the soft tolerance of the controller: short of the cap by
// default; within the rest reach with the smooth hand-over, which beyond it lets the hand trail
// the controller while the limb lengthens and its bend closes.
bool meantToReach(const InstanceSample& s, const InstanceSettings& settings) {
    if (!settings.smoothHandover) return !s.capped;
    return !(s.reach > limitsOf(s, settings).restReach);
}

constexpr const char* kSmoothHandoverHint =
    "; the options panel's \"Smooth Hand-over\" (On) hands the limb over into stretching without it";

// Between two times of a bound limb whose instance solves by default, the controller crosses the
// distance where the limb starts to lengthen: there the bend has a notch and both offsets step by
// autoStretch times their bone.
bool crossesHandover(const InstanceSample& before, const InstanceSample& after, const InstanceSettings& settings) {
    if (settings.smoothHandover || !before.pose.hasController || !after.pose.hasController) return false;
    if (!before.chain.complete || !after.chain.complete) return false;
    return (regionOf(before.reach, limitsOf(before, settings)) == Region::Bent) !=
           (regionOf(after.reach, limitsOf(after, settings)) == Region::Bent);
}

double angleBetween(const standin::Vec3& a, const standin::Vec3& b) {
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // A vector without length has no direction and yields no turn, which also covers the zero
    // vector aimOf returns when there is no aim.
    if (!(la > 0.0) || !(lb > 0.0)) return 0.0;
    const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
    // Rounding can push the cosine slightly past 1, for which acos would return NaN.
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// The angle of the rotation that takes one heading-pitch-bank orientation to the other.
double turnBetween(const standin::Vec3& a, const standin::Vec3& b) {
    // Comparing matrices instead of angles means that two different angle triples for the same
    // orientation give no turn. The trace equals 1 + 2 cos(turn): equal orientations give 3 and a
    // turn of 0, a half turn gives -1 and pi.
    const standin::Matrix4 ra = standin::rotationHpb(a.x, a.y, a.z);
    const standin::Matrix4 rb = standin::rotationHpb(b.x, b.y, b.z);
    double trace = 0.0;  // of ra^T * rb
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            trace += ra.m[r][c] * rb.m[r][c];
    return std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0));
}

standin::Vec3 aimOf(const InstanceSample& s) {
    if (!s.pose.hasController || s.pose.joints.empty()) return {};
    const standin::Vec3& root = s.pose.joints.front();
    return {s.pose.controller.x - root.x, s.pose.controller.y - root.y, s.pose.controller.z - root.z};
}

bool rotationKnown(const InstanceSample& s) {
    return std::isfinite(s.rotation.x) && std::isfinite(s.rotation.y) && std::isfinite(s.rotation.z);
}

// The quantities a pop is looked for in. The bend angles and the root's turn as a whole have a limit
// per frame; the root's single angles are compared with their neighbours only, as an angle near
// a gimbal lock can change a lot while the root turns little.
struct Quantity {
    const char* name;
    bool angle;
    bool wraps;  // an angle of the root, for which -pi and pi are one
    bool relative;  // compared with its neighbours
    bool limited;  // held to the limit per frame
};
constexpr Quantity kQuantities[] = {
    {solverChannelName(SolverChannel::AngleArm1), true, false, true, true},
    {solverChannelName(SolverChannel::AngleArm2), true, false, true, true},
    {solverChannelName(SolverChannel::ZPosArm2), false, false, true, false},
    {solverChannelName(SolverChannel::ZPosArm3), false, false, true, false},
    {"heading", true, true, true, false},
    {"pitch", true, true, true, false},
    {"bank", true, true, true, false},
    {"the root's rotation", true, false, false, true},
};
constexpr std::size_t kRotationQuantity = 4;
constexpr std::size_t kBankQuantity = 6;
constexpr std::size_t kTurnQuantity = 7;

std::optional<double> quantityValue(const InstanceSample& s, std::size_t q) {
    if (q < kOutputChannelCount) return s.keys[q];
    return s.rotation[static_cast<int>(q - kOutputChannelCount)];
}

// The change of a quantity from sample i - 1 to i; none where either value is missing.
std::optional<double> change(const RunRecord& record, std::size_t k, std::size_t q, std::size_t i) {
    if (q == kTurnQuantity) {
        const InstanceSample& a = record.samples[i - 1].instances[k];
        const InstanceSample& b = record.samples[i].instances[k];
        if (!rotationKnown(a) || !rotationKnown(b)) return std::nullopt;
        return turnBetween(a.rotation, b.rotation);
    }
    const auto a = quantityValue(record.samples[i - 1].instances[k], q);
    const auto b = quantityValue(record.samples[i].instances[k], q);
    if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) return std::nullopt;
    double d = *b - *a;
    if (kQuantities[q].wraps) d = std::remainder(d, 2.0 * std::numbers::pi);
    return std::fabs(d);
}

std::string amountText(double value, bool angle) { return angle ? degrees(value, 3) + " degrees" : fixed(value, 6); }

// The rule of the pops: a change above `least` and more than popRatio times the mean of the
// changes before and after it; a lone neighbour (at the ends of the range) stands for both, and
// without either (NaN) there is nothing to compare with.
bool standsOutOf(double here, double before, double after, double least, const MotionThresholds& th) {
    if (!(here > least) || (std::isnan(before) && std::isnan(after))) return false;
    const double neighbours = std::isnan(before) ? after : (std::isnan(after) ? before : (before + after) / 2.0);
    return here > th.popRatio * neighbours;
}

bool standsOut(double here, std::optional<double> before, std::optional<double> after, double least,
               const MotionThresholds& th) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    return standsOutOf(here, before.value_or(none), after.value_or(none), least, th);
}

// The change of the blend from sample i - 1 to i; NaN where either has none, or outside the samples.
double blendChange(const std::vector<TimeSample>& samples, std::size_t k, std::size_t i) {
    if (i == 0 || i >= samples.size()) return std::numeric_limits<double>::quiet_NaN();
    const auto& a = samples[i - 1].instances[k].blend;
    const auto& b = samples[i].instances[k].blend;
    if (!a || !b) return std::numeric_limits<double>::quiet_NaN();
    return std::fabs(*b - *a);
}

// Whether the blend jumps at sample i: a stepped key, or a change too fast to blend smoothly.
bool blendJumps(const std::vector<TimeSample>& samples, std::size_t k, std::size_t i, const MotionThresholds& th) {
    const double here = blendChange(samples, k, i);
    if (!(here > th.leastBlendChange)) return false;
    return here >= th.blendJump ||
           standsOutOf(here, blendChange(samples, k, i - 1), blendChange(samples, k, i + 1), th.leastBlendChange, th);
}

// Which of the two rules a pop broke, in words, and in the JSON's "rule".
std::string ruleText(bool relative, bool limit, const MotionThresholds& th) {
    const std::string limitText =
        "more than the limit of " + shortest(th.maxTurn * 180.0 / std::numbers::pi) + " degrees a frame (--max-turn)";
    const std::string relativeText =
        "more than " + shortest(th.popRatio) + " times the mean of its neighbouring changes";
    if (relative && limit) return limitText + " and " + relativeText;
    return limit ? limitText : relativeText;
}

// How far the controller moved from the time before sample i, where both times have it.
std::optional<double> controllerMove(const std::vector<TimeSample>& samples, std::size_t k, std::size_t i) {
    if (i == 0 || i >= samples.size()) return std::nullopt;
    const LimbPose& a = samples[i - 1].instances[k].pose;
    const LimbPose& b = samples[i].instances[k].pose;
    if (!a.hasController || !b.hasController) return std::nullopt;
    const double dx = b.controller.x - a.controller.x;
    const double dy = b.controller.y - a.controller.y;
    const double dz = b.controller.z - a.controller.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Where the controller itself jumps at sample i, by the rule of the pops, the text that says so:
// a pop there comes from the animation (a stepped key, a key out of line) rather than the rig.
std::string controllerJumpText(const std::vector<TimeSample>& samples, std::size_t k, std::size_t i,
                               const MotionThresholds& th, double restLength) {
    const auto here = controllerMove(samples, k, i);
    if (!here) return {};
    const auto before = controllerMove(samples, k, i - 1);
    const auto after = controllerMove(samples, k, i + 1);
    if (!standsOut(*here, before, after, th.leastOffsetShare * restLength, th)) return {};
    return "; the controller itself jumps by " + amountText(*here, false) +
           " from the frame before, where its neighbouring moves are " +
           (before ? amountText(*before, false) : std::string("-")) + " and " +
           (after ? amountText(*after, false) : std::string("-"));
}

// Sets both times, which the sort in motionFindings relies on when it dereferences fromTime.
RigFinding at(const char* kind, const std::string& label, double from, double to) {
    RigFinding f;
    f.kind = kind;
    f.instance = label;
    f.fromTime = from;
    f.toTime = to;
    return f;
}

void findFlipsAndPops(const RunRecord& record, std::size_t k, const MotionThresholds& th, std::size_t firstReported,
                      std::size_t endReported, std::vector<RigFinding>& findings) {
    const auto& samples = record.samples;
    const std::string label = instanceLabel(record.instances[k]);
    const InstanceSettings& settings = record.settings[k];
    std::vector<bool> flipped(samples.size(), false);
    for (std::size_t i = std::max<std::size_t>(1, firstReported); i < endReported; ++i) {
        const InstanceSample& a = samples[i - 1].instances[k];
        const InstanceSample& b = samples[i].instances[k];
        if (!a.pose.hasController || !b.pose.hasController || !rotationKnown(a) || !rotationKnown(b)) continue;
        const double turn = turnBetween(a.rotation, b.rotation);
        const double aimTurn = angleBetween(aimOf(a), aimOf(b));
        if (turn < th.flipTurn || aimTurn > th.flipAimTurn) continue;
        flipped[i] = true;
        RigFinding f = at("flip", label, samples[i].time, samples[i].time);
        f.message = "the root turns by " + degrees(turn, 1) + " degrees from the frame before while the aim turns by " +
                    degrees(aimTurn, 2) + " degrees";
        f.values = {{"turn", turn}, {"aimTurn", aimTurn}};
        findings.push_back(std::move(f));
    }

    // Frames where the root pops with a jump of the blend: reported as the blend's, once a frame.
    std::vector<double> blendTurn(samples.size(), -1.0);
    std::vector<bool> notchShown(samples.size(), false);
    for (std::size_t q = 0; q < std::size(kQuantities); ++q) {
        const Quantity& quantity = kQuantities[q];
        for (std::size_t i = std::max<std::size_t>(1, firstReported); i < endReported; ++i) {
            if (q >= kRotationQuantity && flipped[i]) continue;
            const auto here = change(record, k, q, i);
            if (!here) continue;
            const InstanceSample& s = samples[i].instances[k];
            const double least = quantity.angle ? th.leastAngleChange : th.leastOffsetShare * s.chain.restLength();
            const double nan = std::numeric_limits<double>::quiet_NaN();
            // NaN where there is no change to compare with.
            const double beforeChange = i >= 2 ? change(record, k, q, i - 1).value_or(nan) : nan;
            const double afterChange = i + 1 < samples.size() ? change(record, k, q, i + 1).value_or(nan) : nan;
            const bool relative = quantity.relative && standsOutOf(*here, beforeChange, afterChange, least, th);
            const bool limit = quantity.limited && *here > th.maxTurn;
            if (!relative && !limit) continue;
            // The blend mixes the root's heading and pitch, not its bank.
            if (q >= kRotationQuantity && q != kBankQuantity && blendJumps(samples, k, i, th)) {
                if (q == kTurnQuantity || blendTurn[i] < 0.0) {
                    const auto turn = change(record, k, kTurnQuantity, i);
                    blendTurn[i] = turn ? *turn : 0.0;
                }
                continue;
            }

            RigFinding f = at("pop", label, samples[i].time, samples[i].time);
            f.rule = relative && limit ? "both" : (limit ? "limit" : "relative");
            const auto neighbour = [&](double c) {
                return std::isnan(c) ? std::string("-") : amountText(c, quantity.angle);
            };
            const std::string neighbours = neighbour(beforeChange) + " and " + neighbour(afterChange);
            f.message = std::string(quantity.name) + (q == kTurnQuantity ? " turns by " : " changes by ") +
                        amountText(*here, quantity.angle) + " from the frame before, " + ruleText(relative, limit, th) +
                        (relative ? ", " : "; its neighbouring changes are ") + neighbours;
            const InstanceSample& p = samples[i - 1].instances[k];
            if (s.pose.hasController && p.pose.hasController && s.chain.complete) {
                const Region from = regionOf(p.reach, limitsOf(p, settings));
                const Region to = regionOf(s.reach, limitsOf(s, settings));
                if (from != to)
                    f.message +=
                        std::string(", where the limb crosses from ") + regionName(from) + " into " + regionName(to);
                if (crossesHandover(p, s, settings)) {
                    f.message += kSmoothHandoverHint;
                    notchShown[i] = true;
                }
            }
            f.message += controllerJumpText(samples, k, i, th, s.chain.restLength());
            f.values = {{"change", *here}, {"before", beforeChange}, {"after", afterChange}, {"reach", s.reach}};
            if (limit) f.values.emplace_back("limit", th.maxTurn);
            if (const auto moved = controllerMove(samples, k, i)) f.values.emplace_back("controllerMove", *moved);
            findings.push_back(std::move(f));
        }
    }

    // A crossing that no pop names still bends the elbow through the notch.
    for (std::size_t i = std::max<std::size_t>(1, firstReported); i < endReported; ++i) {
        const InstanceSample& p = samples[i - 1].instances[k];
        const InstanceSample& s = samples[i].instances[k];
        if (notchShown[i] || !crossesHandover(p, s, settings)) continue;
        const double border = limitsOf(s, settings).stretchStart;
        RigFinding f = at("notch", label, samples[i].time, samples[i].time);
        f.message = "the controller crosses " + fixed(border, 4) + " from the root (from " + fixed(p.reach, 4) +
                    " to " + fixed(s.reach, 4) +
                    "), where the limb starts to lengthen: the bend dips and comes back there and both offsets step "
                    "by autoStretch times their bone" +
                    kSmoothHandoverHint;
        f.values = {{"border", border}, {"reachBefore", p.reach}, {"reach", s.reach}};
        findings.push_back(std::move(f));
    }

    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (blendTurn[i] < 0.0) continue;
        const double from = *samples[i - 1].instances[k].blend;
        const double to = *samples[i].instances[k].blend;
        RigFinding f = at("blend-jump", label, samples[i].time, samples[i].time);
        f.message = "\"IKFKBlend\" jumps from " + readable(from) + " to " + readable(to) +
                    " from the frame before, and the root's heading and pitch follow it: the root turns by " +
                    degrees(blendTurn[i], 3) + " degrees" +
                    (to > from ? " towards its own rotation" : " towards the controller");
        f.values = {{"from", from}, {"to", to}, {"turn", blendTurn[i]}};
        findings.push_back(std::move(f));
    }
}

// Consecutive samples that hold, as one finding each.
template <typename Holds, typename Describe>
void findRuns(const RunRecord& record, std::size_t k, std::size_t firstReported, std::size_t endReported,
              const char* kind, Holds holds, Describe describe, std::vector<RigFinding>& findings) {
    const auto& samples = record.samples;
    for (std::size_t i = firstReported; i < endReported;) {
        if (!holds(samples[i].instances[k])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < endReported && holds(samples[j + 1].instances[k]))
            ++j;
        RigFinding f = at(kind, instanceLabel(record.instances[k]), samples[i].time, samples[j].time);
        describe(i, j, f);
        findings.push_back(std::move(f));
        i = j + 1;
    }
}

}  // namespace

double softTolerance(double autoStretch, double reach, double restChainLength) {
    // With autoStretch 0.01, a reach of 12 and a rest length of 10, the tolerance is 0.12. The
    // rest length keeps it from shrinking when the controller is close to the root.
    return autoStretch * std::max(reach, restChainLength);
}

std::vector<RigFinding> motionFindings(const RunRecord& record, const MotionThresholds& th, std::size_t firstReported,
                                       std::size_t endReported) {
    std::vector<RigFinding> findings;
    const auto& samples = record.samples;
    endReported = std::min(endReported, samples.size());
    for (std::size_t k = 0; k < record.instances.size(); ++k) {
        const InstanceSettings& settings = record.settings[k];
        findFlipsAndPops(record, k, th, firstReported, endReported, findings);

        findRuns(
            record, k, firstReported, endReported, "capped",
            [&](const InstanceSample& s) { return isCappedUnder(s, settings); },
            [&](std::size_t i, std::size_t j, RigFinding& f) {
                double most = 0.0;
                double cap = 0.0;
                for (std::size_t n = i; n <= j; ++n) {
                    const InstanceSample& s = samples[n].instances[k];
                    const double c = limitsOf(s, settings).cap;
                    if (s.reach - c > most - cap) {
                        most = s.reach;
                        cap = c;
                    }
                }
                f.message = "the controller is out of reach: up to " + fixed(most, 4) +
                            " from the root, beyond the cap " + fixed(cap, 4) +
                            (settings.smoothHandover ? ", so the limb at Max Stretch falls short by "
                                                     : ", so the straight limb falls short by ") +
                            fixed(most - cap, 4);
                f.values = {{"reach", most}, {"cap", cap}};
            },
            findings);

        // Where the blend keeps some of the root's own rotation the hand is not meant to be on the
        // controller: it misses by more than the solve explains where it ends up away from the
        // point that the blended root aims it at.
        const auto blended = [](const InstanceSample& s) { return s.blend && *s.blend > 0.0 && s.endToAim; };
        const auto missDistance = [&](const InstanceSample& s) {
            return blended(s) ? *s.endToAim : *s.endToController;
        };
        const auto misses = [&](const InstanceSample& s) {
            if (!meantToReach(s, settings) || !s.endToController || !s.chain.complete) return false;
            const double tolerance = softTolerance(settings.autoStretch, s.reach, s.chain.restLength());
            const double slack = th.missSlack * std::max(s.reach, s.chain.restLength());
            return missDistance(s) > tolerance + slack;
        };
        findRuns(
            record, k, firstReported, endReported, "miss", misses,
            [&](std::size_t i, std::size_t j, RigFinding& f) {
                std::size_t worst = i;
                for (std::size_t n = i; n <= j; ++n) {
                    if (missDistance(samples[n].instances[k]) > missDistance(samples[worst].instances[k])) worst = n;
                }
                const InstanceSample& s = samples[worst].instances[k];
                const double tolerance = softTolerance(settings.autoStretch, s.reach, s.chain.restLength());
                if (blended(s)) {
                    f.message = "the hand misses by up to " + fixed(*s.endToAim, 5) +
                                " the point the blended root aims it at, more than \"IKFKBlend\" " +
                                readable(*s.blend) + " explains by turning the root off the controller (the hand is " +
                                fixed(*s.endToController, 5) + " from the controller); the soft tolerance there is " +
                                fixed(tolerance, 5);
                    f.values = {{"distance", *s.endToAim},
                                {"tolerance", tolerance},
                                {"blend", *s.blend},
                                {"toController", *s.endToController}};
                } else {
                    f.message = "the hand misses the controller it can reach by up to " + fixed(*s.endToController, 5) +
                                "; the soft tolerance there is " + fixed(tolerance, 5);
                    f.values = {{"distance", *s.endToController}, {"tolerance", tolerance}};
                }
            },
            findings);
    }
    // In frame order, set-up order within a frame.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const RigFinding& a, const RigFinding& b) { return *a.fromTime < *b.fromTime; });
    return findings;
}

}  // namespace qm_cli
