// The times at which a scene is evaluated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "standin/scene.h"

namespace qm_cli {

struct TimeRangeOptions {
    std::optional<double> from;  // seconds; default the scene's first frame
    std::optional<double> to;  // seconds; default the scene's last frame
    std::optional<std::string> frames;  // "A:B", "A:" or ":B" in frames of the scene's rate, for from and to
    std::optional<double> step;  // seconds between evaluations
    std::optional<double> fps;  // evaluations per second; default the scene's fps
    // Evaluate from the scene's first frame on, so that a range that starts later carries what
    // the handler carries from frame to frame as a run of the whole scene does.
    bool preRoll = true;
};

inline constexpr std::size_t kMaxEvaluations = 10'000'000;

// The times of a run: those evaluated first and shown nowhere (the pre-roll), then those shown.
struct EvaluationTimes {
    std::vector<double> preRoll;
    std::vector<double> times;
    // With the pre-roll, the time after the last one where a run of the whole scene evaluates one
    // (of the same sampling, up to the scene's last frame): the neighbour a check of the range
    // compares its last time with. None without the pre-roll or at the scene's end.
    std::optional<double> following;
    // Seconds between two evaluated times (1 / rate, or the step).
    double spacing = 0.0;
    // Set when --from lies off the times a run of the whole scene evaluates: the warning to show.
    std::string offGridWarning;
};

// The first and last frame of "A:B" ("A:" and ":B" leave an end open); none for a text that is no
// such range. Frames are whole numbers, at most 1e15 from 0.
struct FrameRange {
    std::optional<long long> first;
    std::optional<long long> last;
};
std::optional<FrameRange> parseFrameRange(const std::string& text);

// The times from `from` to `to` inclusive. With a rate, times are (f + i) / rate with f = from *
// rate, snapped to a whole number when within 1e-9 (relative) of one: a `from` on a frame gives
// frame times exactly as the scene's keys hold them, one between frames keeps its offset.
// With a step and the pre-roll, a `from` that is the scene's first frame plus a whole number n of
// steps (within 1e-9 of one) gives the whole run's times first + (n + i) * step; otherwise the
// times are from + i * step.
// The pre-roll is the times of the same sampling from the scene's first frame that come before
// the first time; none without options.preRoll or when the range starts at or before that frame.
// Throws CommandError for values that are no finite numbers, a step or rate that is not
// positive, an empty or reversed range and ranges (or pre-rolls) of more than kMaxEvaluations times.
EvaluationTimes evaluationTimes(const TimeRangeOptions& options, const standin::Scene& scene);

// As evaluationTimes, printing its warning, if any, on stderr.
EvaluationTimes plannedTimes(const TimeRangeOptions& options, const standin::Scene& scene);

}  // namespace qm_cli
