#include "cli/session/time_range.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/text/command_error.h"
#include "cli/text/number_text.h"
#include "cli/session/option_checks.h"

namespace qm_cli {

namespace {

// Counts of steps within this of a whole number count as whole: 2.0/(1/30) is 59.99999999999999.
constexpr double kWholeTolerance = 1e-9;

void requireFiniteIfGiven(const std::optional<double>& value, const char* option) {
    if (value) requireFinite(*value, option);
}

void requirePositive(const std::optional<double>& value, const char* option) {
    requireFiniteIfGiven(value, option);
    if (value && !(*value > 0.0))
        throw CommandError(std::string(option) + " must be greater than 0, not " + shortest(*value));
}

double snapToWhole(double value) {
    const double whole = std::round(value);
    return std::fabs(value - whole) < kWholeTolerance * std::max(1.0, std::fabs(value)) ? whole : value;
}

std::size_t checkedCount(double steps) {
    if (!(steps < static_cast<double>(kMaxEvaluations)))
        throw CommandError("the time range holds more than " + std::to_string(kMaxEvaluations) +
                           " times; choose a shorter range or a larger step");
    return static_cast<std::size_t>(std::floor(steps + kWholeTolerance)) + 1;
}

}  // namespace

std::vector<double> sampleTimes(const TimeRangeOptions& options, const standin::Scene& scene) {
    requireFiniteIfGiven(options.from, "--from");
    requireFiniteIfGiven(options.to, "--to");
    requirePositive(options.step, "--step");
    requirePositive(options.fps, "--fps");

    const double sceneFps = scene.fps();
    const double from = options.from.value_or(scene.firstFrame() / sceneFps);
    const double to = options.to.value_or(scene.lastFrame() / sceneFps);
    if (from > to)
        throw CommandError("the time range is empty: it starts at " + shortest(from) + " s and ends before that, at " +
                           shortest(to) + " s");

    std::vector<double> times;
    if (options.step) {
        const double step = *options.step;
        if (from < to && (from + step == from || to + step == to))
            throw CommandError("--step " + shortest(step) + " is too small to tell times near " +
                               shortest(std::fabs(from) > std::fabs(to) ? from : to) + " s apart");
        const std::size_t count = checkedCount((to - from) / step);
        times.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            times.push_back(from + static_cast<double>(i) * step);
    } else {
        const double rate = options.fps.value_or(sceneFps);
        const double first = snapToWhole(from * rate);
        const std::size_t count = checkedCount(to * rate - first);
        times.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            times.push_back((first + static_cast<double>(i)) / rate);
    }
    return times;
}

}  // namespace qm_cli
