/*
 * Plans the times to evaluate, along with the pre-roll times before them, the time that would
 * follow, and a warning when the start misses the whole run's grid. evaluationTimes validates the
 * options, resolves the start and end, and then takes one of two paths: multiples of --step, or
 * frame numbers divided by a rate. Both compute each time from an index instead of adding up
 * steps, so rounding errors do not pile up. plannedTimes is the same with the warning printed.
 */
#include "cli/session/time_range.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "cli/session/host_session.h"
#include "cli/session/option_checks.h"
#include "cli/text/command_error.h"
#include "cli/text/number_text.h"

namespace qm_cli {

namespace {

// Counts of steps within this of a whole number count as whole: 2.0/(1/30) is 59.99999999999999.
constexpr double kWholeTolerance = 1e-9;
// Frames beyond this are no longer whole numbers of seconds times a rate that a double holds exactly.
constexpr long long kMaxFrameNumber = 1'000'000'000'000'000;

void requireFiniteIfGiven(const std::optional<double>& value, const char* option) {
    if (value) requireFinite(*value, option);
}

void requirePositive(const std::optional<double>& value, const char* option) {
    requireFiniteIfGiven(value, option);
    if (value && !(*value > 0.0))
        throw CommandError(std::string(option) + " must be greater than 0, not " + shortest(*value));
}

// The tolerance is absolute up to 1 and relative above: near 60 it is 6e-8, near a million 0.001.
bool isWhole(double value) {
    return std::fabs(value - std::round(value)) < kWholeTolerance * std::max(1.0, std::fabs(value));
}

double snapToWhole(double value) { return isWhole(value) ? std::round(value) : value; }

// Counts both ends of the range: 0 steps give 1 time, 2.5 give 3, and 59.99999999999999 give 61
// because the tolerance lifts it to 60 before the floor.
std::size_t checkedCount(double steps) {
    // Negated so that NaN is refused along with numbers that are too large, before the cast to an
    // integer.
    if (!(steps < static_cast<double>(kMaxEvaluations)))
        throw CommandError("the time range holds more than " + std::to_string(kMaxEvaluations) +
                           " times; choose a shorter range or a larger step");
    return static_cast<std::size_t>(std::floor(steps + kWholeTolerance)) + 1;
}

// How many whole steps of the grid lie before `index` (a position on it, counted from its start).
std::size_t preRollCount(double index) {
    if (!(index > 0.0)) return 0;
    // An index between grid points rounds up: 2.5 has the points 0, 1 and 2 before it, hence 3.
    // One that is whole but for rounding, such as 3.0000000000001, must give 3, or the pre-roll
    // would include the first requested time.
    const double count = isWhole(index) ? std::round(index) : std::ceil(index);
    if (!(count <= static_cast<double>(kMaxEvaluations)))
        throw CommandError("the pre-roll from the scene's first frame holds more than " +
                           std::to_string(kMaxEvaluations) +
                           " times; give --no-pre-roll, a later first frame or a larger step");
    return static_cast<std::size_t>(count);
}

std::optional<long long> frameNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    // std::from_chars accepts a minus sign but no plus, so a leading plus is skipped by hand.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    // Text left over after the digits, as in 12x, is refused, as is a number that overflows or
    // lies beyond the largest frame number in either direction.
    if (error != std::errc() || at != end || value > kMaxFrameNumber || value < -kMaxFrameNumber) return std::nullopt;
    return value;
}

}  // namespace

// Needs exactly one colon. An empty side stays unset: "10:" has only a first frame, ":20" only a
// last one, and ":" neither.
std::optional<FrameRange> parseFrameRange(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return std::nullopt;
    const std::string first = text.substr(0, colon);
    const std::string last = text.substr(colon + 1);
    FrameRange range;
    // The assignment inside the condition stores the parsed number and tests whether there was
    // one, so a side that is given but unreadable fails the whole range.
    if (!first.empty() && !(range.first = frameNumber(first))) return std::nullopt;
    if (!last.empty() && !(range.last = frameNumber(last))) return std::nullopt;
    return range;
}

EvaluationTimes evaluationTimes(const TimeRangeOptions& options, const standin::Scene& scene) {
    requireFiniteIfGiven(options.from, "--from");
    requireFiniteIfGiven(options.to, "--to");
    requirePositive(options.step, "--step");
    requirePositive(options.fps, "--fps");

    const double sceneFps = scene.fps();
    const double start = scene.firstFrame() / sceneFps;
    std::optional<double> givenFrom = options.from;
    std::optional<double> givenTo = options.to;
    // Frames override --from and --to one side at a time; an open side keeps the option's value,
    // or else the scene's own end. They are converted at the scene's rate even when --fps is
    // given: frame 30 at 30 frames per second is 1 s.
    if (options.frames) {
        const std::optional<FrameRange> frames = parseFrameRange(*options.frames);
        if (!frames) throw CommandError("--frames " + *options.frames + " is no range of frames A:B, A: or :B");
        if (frames->first) givenFrom = static_cast<double>(*frames->first) / sceneFps;
        if (frames->last) givenTo = static_cast<double>(*frames->last) / sceneFps;
    }
    const double from = givenFrom.value_or(start);
    const double end = scene.lastFrame() / sceneFps;
    const double to = givenTo.value_or(end);
    if (from > to)
        throw CommandError("the time range is empty: it starts at " + shortest(from) + " s and ends before that, at " +
                           shortest(to) + " s");

    EvaluationTimes planned;
    // Starting at or before the scene's first frame leaves nothing to run beforehand.
    const bool preRoll = options.preRoll && from > start;
    if (options.step) {
        const double step = *options.step;
        planned.spacing = step;
        // A step lost to rounding would repeat the same time, as 1 + 1e-17 == 1 does. Both ends
        // are tested because doubles lie farther apart at larger magnitudes; a range of a single
        // time needs no step.
        if (from < to && (from + step == from || to + step == to))
            throw CommandError("--step " + shortest(step) + " is too small to tell times near " +
                               shortest(std::fabs(from) > std::fabs(to) ? from : to) + " s apart");
        // Where `from` lies on the whole run's times start + i * step.
        const double index = (from - start) / step;
        // With a start of 0 and a step of 0.5, a from of 1.5 has index 3 and is on the grid, while
        // 1.7 has index 3.4 and draws the warning.
        const bool onGrid = isWhole(index);
        if (givenFrom && !onGrid)
            planned.offGridWarning = "--from " + shortest(from) + " s lies between the times of --step " +
                                     shortest(step) + " from the scene's first frame at " + shortest(start) +
                                     " s: a run of the whole scene evaluates none of these times";
        if (preRoll) {
            // For that index of 3.4 the count is 4, giving the pre-roll times 0, 0.5, 1 and 1.5.
            const std::size_t before = preRollCount(index);
            planned.preRoll.reserve(before);
            for (std::size_t i = 0; i < before; ++i)
                planned.preRoll.push_back(start + static_cast<double>(i) * step);
        }
        if (preRoll && onGrid) {
            // The whole run's own times, so that the chunk's are the same doubles.
            const double n = std::round(index);
            const std::size_t count = checkedCount((to - (start + n * step)) / step);
            planned.times.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                planned.times.push_back(start + (n + static_cast<double>(i)) * step);
        } else {
            // Off the grid, or without pre-roll, the times count from the requested start, so the
            // first one is exactly from.
            const std::size_t count = checkedCount((to - from) / step);
            planned.times.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                planned.times.push_back(from + static_cast<double>(i) * step);
        }
        if (options.preRoll) {
            // As the times above, one more.
            const double next = static_cast<double>(planned.times.size());
            const double n = preRoll && onGrid ? std::round(index) : 0.0;
            const double first = preRoll && onGrid ? start + n * step : from;
            // Set only while the next time still lies within the scene. For a scene from 0 to 2 s
            // with step 0.5, times up to 1 s number 3, and 3 <= 4 gives 1.5; times up to 2 s
            // number 5, and nothing follows.
            if (next <= (end - first) / step + kWholeTolerance)
                planned.following = preRoll && onGrid ? start + (n + next) * step : from + next * step;
        }
        return planned;
    }

    const double rate = options.fps.value_or(sceneFps);
    planned.spacing = 1.0 / rate;
    // The whole run's times are (wholeFirst + i) / rate.
    const double wholeFirst = snapToWhole(start * rate);
    // The grid's origin may be fractional when --fps differs from the scene's rate: a first frame
    // of 1 at 30 frames per second is 0.8 at --fps 24, and positions count from there.
    const double index = from * rate - wholeFirst;
    if (givenFrom && !isWhole(index)) {
        const std::string where =
            options.fps ? "the times of --fps " + shortest(rate) + " (" + shortest(from * rate) + " of them)"
                        : "frames (frame " + shortest(from * rate) + " at the scene's " + shortest(rate) +
                              " frames per second)";
        planned.offGridWarning = "--from " + shortest(from) + " s lies between " + where +
                                 ": a run of the whole scene evaluates none of these times";
    }
    // On the grid, the position is rebuilt from the whole run's origin so that both divide the
    // same numerator by rate. Otherwise only rounding noise is removed from the requested start.
    const double first = preRoll && isWhole(index) ? wholeFirst + std::round(index) : snapToWhole(from * rate);
    if (preRoll) {
        const std::size_t before = preRollCount(first - wholeFirst);
        planned.preRoll.reserve(before);
        for (std::size_t i = 0; i < before; ++i)
            planned.preRoll.push_back((wholeFirst + static_cast<double>(i)) / rate);
    }
    // At 30 frames per second, 1 s to 2 s is 60 - 30 = 30 steps and so 31 times, both ends
    // included.
    const std::size_t count = checkedCount(to * rate - first);
    planned.times.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        planned.times.push_back((first + static_cast<double>(i)) / rate);
    // Since counting starts at 0, count is also the index of the next time. If the scene in that
    // example ends at 3 s, 31 <= 90 - 30 holds and the following time is 61 / 30.
    if (options.preRoll && static_cast<double>(count) <= end * rate - first + kWholeTolerance)
        planned.following = (first + static_cast<double>(count)) / rate;
    return planned;
}

EvaluationTimes plannedTimes(const TimeRangeOptions& options, const standin::Scene& scene) {
    EvaluationTimes planned = evaluationTimes(options, scene);
    if (!planned.offGridWarning.empty()) printWarning(planned.offGridWarning);
    return planned;
}

}  // namespace qm_cli
