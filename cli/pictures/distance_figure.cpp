/*
 * Turns a run record into charts over time for one instance: how far the controller is from the
 * root, and how far the hand is from the controller. reachChart builds the first by itself, so
 * other figures can reuse it, and distanceFigure puts it above the second. Both charts shade the
 * same capped spans. Each series gets one point per sample, with NaN where a value does not exist,
 * so index i means the same sample in the record and in every series.
 */
#include "cli/pictures/distance_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm_cli {

namespace {

// Bands over the runs of capped times, widened by half a step on each side.
std::vector<ShadedSpan> cappedSpans(const RunRecord& record, std::size_t instance) {
    std::vector<ShadedSpan> spans;
    const auto& samples = record.samples;
    // Half the mean step between samples; five samples from 0 to 2 s give 2 / 4 / 2 = 0.25 s. A
    // lone sample has no step, so 0.5 stands in and its band is still one second wide.
    const double halfStep =
        samples.size() > 1 ? (samples.back().time - samples.front().time) / (samples.size() - 1) / 2 : 0.5;
    for (std::size_t i = 0; i < samples.size();) {
        if (!samples[i].instances[instance].capped) {
            ++i;
            continue;
        }
        std::size_t j = i;
        // Moves j to the last capped sample of the run that starts at i. The outer loop then
        // resumes after j, so runs never overlap.
        while (j + 1 < samples.size() && samples[j + 1].instances[instance].capped)
            ++j;
        ShadedSpan span;
        // Only the first band carries the label, which keeps the legend to one entry however many
        // runs there are.
        span.label = spans.empty() ? "controller out of reach (capped)" : "";
        span.from = samples[i].time - halfStep;
        span.to = samples[j].time + halfStep;
        span.color = colors::kRed;
        span.alpha = 0.14;
        spans.push_back(span);
        i = j + 1;
    }
    return spans;
}

// Replaces NaN and infinity by 0, which cannot raise a maximum of non-negative distances.
double finiteOr(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

Chart reachChart(const RunRecord& record, std::size_t instance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const InstanceSettings& settings = record.settings[instance];
    LineSeries reach;
    reach.label = "controller distance from the root";
    reach.color = colors::kBlue;
    LineSeries cap;
    cap.label = "most the limb may lengthen to (cap)";
    cap.color = colors::kRed;
    cap.dashed = true;
    cap.width = 1.6;
    LineSeries rest;
    rest.label = "limb length at its Stretch";
    rest.color = colors::kGrey;
    rest.dashed = true;
    rest.width = 1.6;
    for (const TimeSample& sample : record.samples) {
        const InstanceSample& s = sample.instances[instance];
        // The limits rest on the chain's rest length, so they are plotted only where the chain is
        // complete and there is a controller to compare with. The reach itself needs just the
        // controller.
        const bool measured = s.pose.hasController && s.chain.complete;
        const StretchLimits limits = stretchLimits(s.chain.restLength(), s.stretch, settings);
        reach.x.push_back(sample.time);
        reach.y.push_back(s.pose.hasController ? s.reach : nan);
        cap.x.push_back(sample.time);
        cap.y.push_back(measured ? limits.cap : nan);
        rest.x.push_back(sample.time);
        rest.y.push_back(measured ? limits.restReach : nan);
    }
    Chart chart;
    chart.title = "Reach";
    chart.xLabel = "time (s)";
    chart.yLabel = "distance (scene units)";
    chart.includeZeroY = true;
    chart.spans = cappedSpans(record, instance);
    chart.series = {rest, cap, reach};
    return chart;
}

Figure distanceFigure(const RunRecord& record, std::size_t instance, const std::string& title) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const InstanceSettings& settings = record.settings[instance];

    LineSeries gap;
    gap.label = "hand's distance from the controller";
    gap.color = colors::kPurple;
    gap.markerRadius = 2.2;
    LineSeries tolerance;
    tolerance.label = "soft tolerance: autoStretch x max(reach, rest length)";
    tolerance.color = colors::kTeal;
    tolerance.dashed = true;
    tolerance.width = 1.6;

    for (const TimeSample& sample : record.samples) {
        const InstanceSample& s = sample.instances[instance];
        const double t = sample.time;
        const bool measured = s.pose.hasController && s.chain.complete;
        gap.x.push_back(t);
        // An absent distance becomes NaN rather than 0, which would read as a perfect hit.
        gap.y.push_back(s.endToController.value_or(nan));
        tolerance.x.push_back(t);
        tolerance.y.push_back(measured ? settings.autoStretch * std::max(s.reach, s.chain.restLength()) : nan);
    }

    const Chart reach = reachChart(record, instance);
    // Capped times would dwarf the rest: the scale fits the times where the hand can reach.
    double largestReachable = 0.0;
    for (std::size_t i = 0; i < record.samples.size(); ++i) {
        const InstanceSample& s = record.samples[i].instances[instance];
        if (s.capped || !s.endToController) continue;
        // The tolerance is NaN at unmeasured times, and comparisons with NaN are false, so it goes
        // through finiteOr before it enters the maximum.
        largestReachable = std::max({largestReachable, *s.endToController, finiteOr(tolerance.y[i])});
    }

    Chart gapChart;
    gapChart.title = "How close the hand comes where it can reach";
    // A largest distance of 2.0 gives a range from -0.1 to 2.6, the lower margin keeping a curve
    // at zero off the edge. When nothing is above zero the range stays unset, as it would have no
    // height.
    if (largestReachable > 0.0) gapChart.yRange = AxisRange{-0.05 * largestReachable, 1.3 * largestReachable};
    gapChart.xLabel = "time (s)";
    gapChart.yLabel = "distance (scene units)";
    gapChart.includeZeroY = true;
    gapChart.spans = cappedSpans(record, instance);
    gapChart.series = {tolerance, gap};

    Figure figure;
    figure.title = title;
    figure.width = 1200;
    figure.height = 860;
    figure.columns = 1;
    figure.footnote =
        "Capped: the controller is farther than (Stretch + autoStretch) x rest length x "
        "(1 + maxStretch); the straight limb falls short of it, off the lower chart's scale.";
    figure.charts = {reach, gapChart};
    return figure;
}

}  // namespace qm_cli
