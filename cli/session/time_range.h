// The times at which a scene is evaluated.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "standin/scene.h"

namespace qm_cli {

struct TimeRangeOptions {
    std::optional<double> from;  // seconds; default the scene's first frame
    std::optional<double> to;  // seconds; default the scene's last frame
    std::optional<double> step;  // seconds between evaluations
    std::optional<double> fps;  // evaluations per second; default the scene's fps
};

inline constexpr std::size_t kMaxEvaluations = 10'000'000;

// The times from `from` to `to` inclusive. With a rate, times are (f + i) / rate with f = from *
// rate, snapped to a whole number when within 1e-9 (relative) of one: a `from` on a frame gives
// frame times exactly as the scene's keys hold them, one between frames keeps its offset.
// Throws CommandError for values that are no finite numbers, a step or rate that is not
// positive, an empty or reversed range and ranges of more than kMaxEvaluations times.
std::vector<double> sampleTimes(const TimeRangeOptions& options, const standin::Scene& scene);

}  // namespace qm_cli
