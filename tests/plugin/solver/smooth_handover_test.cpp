// The smooth hand-over of the two-bone job: continuous across its regions, the bend never growing,
// the hand within the soft tolerance within reach and the cap as the default solve has it.
// The bends are checked against the rigid two-bone solve and the hand against the limb's forward
// kinematics, both written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "solver/two_bone_job.h"

namespace {

using qm::solveTwoBone;
using qm::solveTwoBoneSmooth;
using qm::TwoBoneInput;
using qm::TwoBoneOutput;
using qm::TwoBoneRegion;

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The bend of a rigid limb with bones b and c reaching a: pi minus the angle between the bones.
double rigidBend(double a, double b, double c) {
    const double interior = std::acos(std::clamp((b * b + c * c - a * a) / (2.0 * b * c), -1.0, 1.0));
    return std::numbers::pi - interior;
}

// Where the hand of the solved limb is, from the root along the aim (x) and off it (y): the upper
// bone turned by AngleArm1 from the aim, the middle bone by AngleArm2 further.
struct Hand {
    double along, off;
};
Hand handOf(const TwoBoneInput& in, const TwoBoneOutput& out) {
    const double upper = in.upperLength + out.middleOffset;
    const double middle = in.middleLength + out.endOffset;
    const double turn = out.upperAngle + out.middleAngle;
    return {upper * std::cos(out.upperAngle) + middle * std::cos(turn),
            upper * std::sin(out.upperAngle) + middle * std::sin(turn)};
}
double handMiss(const TwoBoneInput& in, const TwoBoneOutput& out) {
    const Hand hand = handOf(in, out);
    return std::hypot(hand.along - in.reach, hand.off);
}

bool finite(const TwoBoneOutput& out) {
    return std::isfinite(out.upperAngle) && std::isfinite(out.middleAngle) && std::isfinite(out.middleOffset) &&
           std::isfinite(out.endOffset);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool samePose(const TwoBoneOutput& a, const TwoBoneOutput& b) {
    return sameBits(a.upperAngle, b.upperAngle) && sameBits(a.middleAngle, b.middleAngle) &&
           sameBits(a.middleOffset, b.middleOffset) && sameBits(a.endOffset, b.endOffset) && a.region == b.region;
}

// The controller swept along a line from the root, as a rigger drags it out to full extension.
struct Sweep {
    std::vector<double> reach;
    std::vector<TwoBoneOutput> pose;
};
template <typename Solve>
Sweep sweep(TwoBoneInput in, double from, double to, int steps, Solve solve) {
    Sweep s;
    for (int i = 0; i <= steps; ++i) {
        in.reach = from + (to - from) * i / steps;
        s.reach.push_back(in.reach);
        s.pose.push_back(solve(in));
    }
    return s;
}

struct LargestStep {
    double change = 0.0;
    double at = 0.0;  // the reach the step arrives at
};
template <typename Value>
LargestStep largestStep(const Sweep& s, Value value) {
    LargestStep largest;
    for (std::size_t i = 1; i < s.pose.size(); ++i) {
        const double change = std::fabs(value(s.pose[i]) - value(s.pose[i - 1]));
        if (change > largest.change) largest = {change, s.reach[i]};
    }
    return largest;
}
double bendOf(const TwoBoneOutput& out) { return out.middleAngle; }

// The demonstration arm: bones 1 and 0.8, autoStretch 0.001, Max Stretch 0.4, the controller
// from 0.9 to 3.96 in 2,000 steps.
const TwoBoneInput kDemoArm{0.0, 1.0, 0.8, 1.0, 0.001, 0.4};
constexpr double kSweepFrom = 0.9;
constexpr double kSweepTo = 3.96;
constexpr int kSweepSteps = 2000;

TEST(SmoothHandover, DemoArmSweepLosesTheDefaultsNotch) {
    // The rigid limb's sharpest step: just before it comes straight.
    LargestStep rigid;
    for (int i = 1; i <= kSweepSteps; ++i) {
        const double a = kSweepFrom + (kSweepTo - kSweepFrom) * (i - 1) / kSweepSteps;
        const double b = kSweepFrom + (kSweepTo - kSweepFrom) * i / kSweepSteps;
        const double change = std::fabs(rigidBend(b, 1.0, 0.8) - rigidBend(a, 1.0, 0.8));
        if (change > rigid.change) rigid = {change, b};
    }
    EXPECT_NEAR(rigid.change * kDegrees, 2.98, 0.005);

    const Sweep byDefault = sweep(kDemoArm, kSweepFrom, kSweepTo, kSweepSteps, solveTwoBone);
    const LargestStep notch = largestStep(byDefault, bendOf);
    EXPECT_NEAR(notch.change * kDegrees, 3.18, 0.005);
    EXPECT_NEAR(notch.at, 1.8012, 0.0001);
    bool grows = false;
    for (std::size_t i = 1; i < byDefault.pose.size(); ++i)
        grows = grows || byDefault.pose[i].middleAngle > byDefault.pose[i - 1].middleAngle + 1.0 / kDegrees;
    EXPECT_TRUE(grows) << "the default's bend comes back after the notch";
    // Next to the notch both bones gain autoStretch x their length at once: 1 and 0.8 thousandths.
    const LargestStep upperGain = largestStep(byDefault, [](const TwoBoneOutput& o) { return o.middleOffset; });
    const LargestStep middleGain = largestStep(byDefault, [](const TwoBoneOutput& o) { return o.endOffset; });
    EXPECT_GE(upperGain.change, 0.001);
    EXPECT_GE(middleGain.change, 0.0008);
    EXPECT_EQ(upperGain.at, middleGain.at);
    EXPECT_NEAR(upperGain.at, notch.at, 0.002);

    const Sweep smooth = sweep(kDemoArm, kSweepFrom, kSweepTo, kSweepSteps, solveTwoBoneSmooth);
    EXPECT_LE(largestStep(smooth, bendOf).change, rigid.change);
    for (std::size_t i = 0; i < smooth.pose.size(); ++i) {
        SCOPED_TRACE(smooth.reach[i]);
        ASSERT_TRUE(finite(smooth.pose[i]));
        if (i > 0) {
            ASSERT_LE(smooth.pose[i].middleAngle, smooth.pose[i - 1].middleAngle + 1e-12);
            ASSERT_GE(smooth.pose[i].middleOffset, smooth.pose[i - 1].middleOffset);
        }
    }
    // The upper bone turns no faster than the rigid limb's bend does.
    EXPECT_LE(largestStep(smooth, [](const TwoBoneOutput& o) { return o.upperAngle; }).change, rigid.change);

    // The offsets over the distances where the limb lengthens: no step far above the others.
    std::vector<double> steps;
    for (std::size_t i = 1; i < smooth.pose.size(); ++i) {
        const double change = smooth.pose[i].middleOffset - smooth.pose[i - 1].middleOffset;
        EXPECT_DOUBLE_EQ(change, smooth.pose[i].endOffset - smooth.pose[i - 1].endOffset) << "the bones share it";
        if (change > 0.0) steps.push_back(change);
    }
    ASSERT_GT(steps.size(), 100u);
    std::vector<double> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    EXPECT_LE(*std::max_element(steps.begin(), steps.end()), 2.0 * sorted[sorted.size() / 2]);
}

TEST(SmoothHandover, ASofterAutoStretchBendsMoreGently) {
    double before = kInf;
    for (const double autoStretch : {0.0, 0.001, 0.01, 0.05, 0.2}) {
        SCOPED_TRACE(autoStretch);
        TwoBoneInput in = kDemoArm;
        in.autoStretch = autoStretch;
        const double largest =
            largestStep(sweep(in, kSweepFrom, kSweepTo, kSweepSteps, solveTwoBoneSmooth), bendOf).change;
        EXPECT_LT(largest, before);
        before = largest;
        if (autoStretch == 0.05) {
            EXPECT_LE(largest * kDegrees, 0.6);
        }
    }
}

// Bones 1 and 1, Stretch 1, autoStretch 0.001, Max Stretch 0.4: rest reach R 2, soft width 0.004
// (2 x 0.001 x R), knees 0.001 (0.5 x 0.001 x R), cap 0.8008 (0.4 x 1.001 x 2). Worked by hand:
// the gap 0.004 x ((0.012 - x) / 0.016)^4 for x = reach - 2 in (-0.004, 0.012); the lengthening
// (x - 0.001 + 0.001)^2 / 0.004 for x in (0, 0.002), x - 0.001 up to the cap's knee.
TEST(SmoothHandover, HandWorkedValuesAtTheBorders) {
    struct Case {
        const char* what;
        double reach;
        TwoBoneRegion region;
        double gap;  // the reach falls short of the limb by this; < 0: the rigid solve at the reach
        double lengthening;  // of both bones together
    };
    const Case cases[] = {
        {"well within: rigid", 1.0, TwoBoneRegion::bent, -1.0, 0.0},
        {"the soft zone's start", 1.996, TwoBoneRegion::bent, -1.0, 0.0},
        {"halfway into the soft zone", 1.998, TwoBoneRegion::soft, 0.004 * std::pow(0.014 / 0.016, 4), 0.0},
        {"at the rest reach", 2.0, TwoBoneRegion::soft, 0.004 * std::pow(0.75, 4), 0.0},
        {"in the lengthening's knee", 2.001, TwoBoneRegion::soft, 0.004 * std::pow(0.011 / 0.016, 4), 0.00025},
        {"the knee's end", 2.002, TwoBoneRegion::soft, 0.004 * std::pow(0.010 / 0.016, 4), 0.001},
        {"straight", 2.012, TwoBoneRegion::stretching, 0.0, 0.011},
        {"in the cap's knee", 2.8018, TwoBoneRegion::stretching, 0.0, 0.8008 - 0.00025},
        {"the cap", 2.803, TwoBoneRegion::capped, 0.0, 0.8008},
        {"far beyond", 5.0, TwoBoneRegion::capped, 0.0, 0.8008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TwoBoneInput in{c.reach, 1.0, 1.0, 1.0, 0.001, 0.4};
        const TwoBoneOutput out = solveTwoBoneSmooth(in);
        EXPECT_EQ(out.region, c.region);
        EXPECT_NEAR(out.middleOffset, c.lengthening / 2.0, 1e-12);
        EXPECT_NEAR(out.endOffset, c.lengthening / 2.0, 1e-12);
        const double bone = 1.0 + c.lengthening / 2.0;
        const double reached = c.gap < 0.0 ? c.reach : 2.0 * bone - c.gap;
        if (c.gap == 0.0) {
            EXPECT_EQ(out.middleAngle, 0.0);
            EXPECT_EQ(out.upperAngle, 0.0);
        } else {
            EXPECT_NEAR(out.middleAngle, rigidBend(reached, bone, bone), 1e-9);
            // Equal bones: the upper bone turns by half the bend.
            EXPECT_NEAR(out.upperAngle, -out.middleAngle / 2.0, 1e-9);
        }
        EXPECT_NEAR(handOf(in, out).along, reached, 1e-9);
    }
    // Capped exactly as the default solve caps.
    for (const double reach : {2.9, 3.0, 50.0}) {
        const TwoBoneInput in{reach, 1.0, 1.0, 1.0, 0.001, 0.4};
        EXPECT_TRUE(samePose(solveTwoBoneSmooth(in), solveTwoBone(in))) << reach;
    }
}

// Random bones and settings: the bend never grows, the hand within reach stays within
// autoStretch x reach of the controller, nothing jumps at a border, and the cap is the default's.
TEST(SmoothHandover, HoldsItsPromisesForRandomLimbs) {
    std::mt19937_64 random(26);
    std::uniform_real_distribution<double> length(0.05, 20.0);
    std::uniform_real_distribution<double> stretch(0.2, 3.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int limb = 0; limb < 300; ++limb) {
        TwoBoneInput in;
        in.upperLength = length(random);
        in.middleLength = length(random) * (limb % 3 == 0 ? 0.1 : 1.0);
        in.stretch = stretch(random);
        in.autoStretch = limb % 7 == 0 ? 0.0 : std::pow(unit(random), 3.0);
        in.maxStretch = limb % 11 == 0 ? 0.0 : unit(random);
        SCOPED_TRACE(testing::Message() << "bones " << in.upperLength << ", " << in.middleLength << ", Stretch "
                                        << in.stretch << ", autoStretch " << in.autoStretch << ", maxStretch "
                                        << in.maxStretch);
        const double rest = in.stretch * (in.upperLength + in.middleLength);
        const double cap = (in.stretch + in.autoStretch) * (in.upperLength + in.middleLength) * (1.0 + in.maxStretch);
        const double last = 1.5 * cap + 3.0 * in.autoStretch * rest;
        const Sweep s = sweep(in, 0.0, last, 3000, solveTwoBoneSmooth);
        for (std::size_t i = 0; i < s.pose.size(); ++i) {
            const TwoBoneOutput& out = s.pose[i];
            ASSERT_TRUE(finite(out)) << s.reach[i];
            if (i > 0) {
                ASSERT_LE(out.middleAngle, s.pose[i - 1].middleAngle + 1e-12) << s.reach[i];
            }
            TwoBoneInput at = in;
            at.reach = s.reach[i];
            // Within reach: no farther than the straight limb, no nearer than the folded one.
            if (at.reach <= rest && at.reach >= in.stretch * std::fabs(in.upperLength - in.middleLength)) {
                // The arccosine of a nearly straight limb keeps half the digits.
                ASSERT_LE(handMiss(at, out), in.autoStretch * at.reach + 1e-7 * rest) << at.reach;
            }
        }
        // Just either side of every border.
        const double width = std::min(2.0 * in.autoStretch * rest, 0.5 * rest);
        const double knee = 0.5 * in.autoStretch * rest;
        const double most = (in.stretch + in.autoStretch) * (in.upperLength + in.middleLength) * in.maxStretch;
        const double capKnee = std::min(knee, most / 2.0);
        for (const double border : {rest - width, rest, rest + 3.0 * width, rest + 2.0 * knee,
                                    rest + knee + most - capKnee, rest + knee + most + capKnee}) {
            const double nudge = 1e-10 * rest;
            TwoBoneInput below = in, above = in;
            below.reach = border - nudge;
            above.reach = border + nudge;
            const TwoBoneOutput a = solveTwoBoneSmooth(below);
            const TwoBoneOutput b = solveTwoBoneSmooth(above);
            // Without autoStretch the rigid bend's square root meets the straight limb at R.
            const double angleJump = in.autoStretch > 0.0 ? 1e-4 : 1e-3;
            EXPECT_NEAR(a.middleAngle, b.middleAngle, angleJump) << "at " << border;
            EXPECT_NEAR(a.upperAngle, b.upperAngle, angleJump) << "at " << border;
            EXPECT_NEAR(a.middleOffset, b.middleOffset, 1e-8 * rest) << "at " << border;
            EXPECT_NEAR(a.endOffset, b.endOffset, 1e-8 * rest) << "at " << border;
        }
        in.reach = std::max(last, rest + knee + most + capKnee + 3.0 * width) * 1.01;
        if (in.reach > cap) {
            EXPECT_TRUE(samePose(solveTwoBoneSmooth(in), solveTwoBone(in))) << "capped";
        }
    }
}

// Where the smooth solve stops lengthening, worked by hand: the lengthening starts as x^2 / (4
// knee) beyond R, trails the controller by the knee 0.5 x autoStretch x R from x = 2 knee on, and
// rounds its cap over the lesser of the knee and half of most, maxStretch x the chain at Stretch +
// autoStretch.
TEST(SmoothHandover, ItsCapIsWhereTheLimbStopsLengthening) {
    struct Case {
        const char* what;
        TwoBoneInput limb;  // reach unused
        double cap;
    };
    const Case cases[] = {
        {"Max Stretch well above autoStretch: the default's cap, 1.001 x 2 x 1.4",
         {0.0, 1.0, 1.0, 1.0, 0.001, 0.4},
         2.8028},
        {"Max Stretch 0: the rest reach", {0.0, 1.0, 1.0, 1.0, 0.1, 0.0}, 2.0},
        {"most 0.11 rounded over 0.055 behind the knee 0.1: 2 + 0.1 + 0.11 + 0.055",
         {0.0, 1.0, 1.0, 1.0, 0.1, 0.05},
         2.265},
        {"most 0.044 and its knee 0.022 reached within the start's parabola: 2 + sqrt(0.4 x 0.066)",
         {0.0, 1.0, 1.0, 1.0, 0.1, 0.02},
         2.0 + std::sqrt(0.0264)},
        {"autoStretch 0: lengthening at once, to 2 x 1.4", {0.0, 1.0, 1.0, 1.0, 0.0, 0.4}, 2.8},
        {"Stretch 1.5, knee 0.135: R 2.7 + 0.135 + most 0.72 + 0.135, beyond the default's 3.6",
         {0.0, 1.0, 0.8, 1.5, 0.1, 0.25},
         3.69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TwoBoneInput& in = c.limb;
        const double chain = in.upperLength + in.middleLength;
        const qm::TwoBoneLimits limits = qm::smoothTwoBoneLimits(chain, in.stretch, in.autoStretch, in.maxStretch);
        EXPECT_NEAR(limits.cap, c.cap, 1e-12);
        EXPECT_NEAR(limits.restReach, in.stretch * chain, 1e-15);
        // The solve's own lengthening: at its most from the cap on, short of it before.
        const double most = (in.stretch + in.autoStretch) * chain * in.maxStretch;
        const double cappedOffset = (in.stretch - 1.0) * in.upperLength + most / 2.0;
        TwoBoneInput at = in;
        at.reach = c.cap + 1e-9;
        EXPECT_NEAR(solveTwoBoneSmooth(at).middleOffset, cappedOffset, 1e-12);
        if (most > 0.0) {
            at.reach = c.cap - 1e-4;
            EXPECT_LT(solveTwoBoneSmooth(at).middleOffset, cappedOffset - 1e-10);
        }
    }
    // What the smooth solve hands to the default solve has the default's distances.
    const qm::TwoBoneLimits none = qm::smoothTwoBoneLimits(1.8, kNaN, 0.001, 0.4);
    const qm::TwoBoneLimits byDefault = qm::twoBoneLimits(1.8, kNaN, 0.001, 0.4);
    EXPECT_TRUE(sameBits(none.cap, byDefault.cap));
    EXPECT_EQ(qm::smoothTwoBoneLimits(1.8, 0.0, 0.001, 0.4).cap, qm::twoBoneLimits(1.8, 0.0, 0.001, 0.4).cap);
}

// What the default solve does with bones of no length, a Stretch of none and inputs that are no
// numbers, the smooth one does the same.
TEST(SmoothHandover, DegenerateInputsSolveAsTheDefault) {
    const TwoBoneInput cases[] = {
        {kNaN, 1.0, 0.8, 1.0, 0.001, 0.4}, {1.5, 0.0, 0.8, 1.0, 0.001, 0.4},  {1.5, 1.0, 0.0, 1.0, 0.001, 0.4},
        {0.0, 0.0, 0.0, 1.0, 0.001, 0.4},  {2.0, 0.0, 0.0, 1.0, 0.001, 0.4},  {1.5, 1.0, 0.8, 0.0, 0.001, 0.4},
        {1.5, 1.0, 0.8, -1.0, 0.001, 0.4}, {1.5, 1.0, 0.8, kNaN, 0.001, 0.4}, {1.5, 1.0, 0.8, 1.0, kNaN, 0.4},
        {1.5, 1.0, 0.8, 1.0, 0.001, kNaN}, {1.5, kNaN, 0.8, 1.0, 0.001, 0.4}, {kInf, 1.0, 0.8, 1.0, 0.001, 0.4},
        {1.5, -1.0, 0.8, 1.0, 0.001, 0.4},
    };
    for (const TwoBoneInput& in : cases) {
        SCOPED_TRACE(testing::Message() << in.reach << " " << in.upperLength << " " << in.middleLength << " "
                                        << in.stretch << " " << in.autoStretch << " " << in.maxStretch);
        EXPECT_TRUE(samePose(solveTwoBoneSmooth(in), solveTwoBone(in)));
    }
    // A controller on the root folds the limb as the rigid solve does.
    const TwoBoneOutput folded = solveTwoBoneSmooth({0.0, 1.0, 1.0, 1.0, 0.001, 0.4});
    EXPECT_NEAR(folded.middleAngle, std::numbers::pi, 1e-12);
    EXPECT_NEAR(folded.upperAngle, -std::numbers::pi / 2.0, 1e-12);
}

}  // namespace
