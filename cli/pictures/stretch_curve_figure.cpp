/*
 * Turns a computed stretch curve into one figure of two charts over the same distance axis, bend
 * angles in degrees above stretch offsets in scene units. Each curve point carries four keys: 0
 * and 1 are the angles, 2 and 3 the offsets. Both charts get the same shaded regions and marks,
 * but only the angle chart labels them. The main series are assigned first and the Smooth
 * Hand-over series appended after them, and the charts are copied into the figure last, so changes
 * to a chart must come before that copy.
 */
#include "cli/pictures/stretch_curve_figure.h"

#include <numbers>

#include "cli/session/solver_channel_set.h"
#include "cli/text/number_text.h"

namespace qm_cli {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Replaces the chart's spans and marks rather than adding to them. The regions meet edge to edge:
// with a soft band of 40 to 44 and a cap of 50, teal covers 40 to 44, yellow 44 to 50 and red
// everything from 50 on.
void addRegions(Chart& chart, const StretchCurve& curve, bool labelled) {
    const StretchLimits& limits = curve.limits;
    const DistanceBand soft = softlyBentBand(curve);
    const auto text = [labelled](const std::string& s) { return labelled ? s : std::string(); };
    chart.spans.clear();
    // A band with no width gets no span, and so no label for a region that does not exist.
    if (soft.high > soft.low) {
        ShadedSpan span;
        span.label = text("lengthening, still softly bent: " + readable(soft.low) + " to " + readable(soft.high));
        span.from = soft.low;
        span.to = soft.high;
        span.color = colors::kTeal;
        span.alpha = 0.18;
        chart.spans.push_back(span);
    }
    // The straight region starts where the soft band ends, so it vanishes when the limb is still
    // softly bent right up to the cap.
    if (limits.cap > soft.high) {
        ShadedSpan span;
        span.label = text("lengthening, straight: " + readable(soft.high) + " to " + readable(limits.cap));
        span.from = soft.high;
        span.to = limits.cap;
        span.color = colors::kYellow;
        span.alpha = 0.12;
        chart.spans.push_back(span);
    }
    ShadedSpan capped;
    capped.label = text("capped, the limb falls short: beyond " + readable(limits.cap));
    capped.from = limits.cap;
    // A cap of 50 gives an end of 501. The added 1 keeps the span wider than nothing even when the
    // cap is 0.
    capped.to = limits.cap * 10.0 + 1.0;  // clipped at the chart's edge
    capped.color = colors::kRed;
    capped.alpha = 0.12;
    chart.spans.push_back(capped);
    MarkLine rest;
    rest.label = text("limb length at its Stretch: " + readable(limits.restReach));
    rest.x = limits.restReach;
    rest.color = colors::kGrey;
    MarkLine cap;
    cap.label = text("cap: " + readable(limits.cap));
    cap.x = limits.cap;
    cap.color = colors::kRed;
    chart.marks = {rest, cap};
}

// One key of the curve's points as a line, in degrees for the angles.
LineSeries keySeries(const std::vector<CurvePoint>& points, std::size_t key, double scale) {
    // The scale takes a key from its stored unit to the drawn one: an angle of 0.5 radians becomes
    // about 28.65 degrees, while offsets pass 1.0 and stay as they are.
    LineSeries series;
    for (const CurvePoint& p : points) {
        series.x.push_back(p.distance);
        series.y.push_back(p.keys[key] * scale);
    }
    return series;
}

// The Smooth Hand-over's bend and offsets, drawn thin over the default's in the same colours.
void addSmoothSeries(Chart& angles, Chart& offsets, const StretchCurve& curve) {
    // Without smooth points both charts stay as they were; the footnote tests the same condition,
    // so text and lines agree.
    if (curve.smoothPoints.empty()) return;
    const auto thin = [](LineSeries series, const char* label, Rgb color) {
        series.label = label;
        series.color = color;
        series.width = 1.2;
        series.dashed = true;
        return series;
    };
    angles.series.push_back(
        thin(keySeries(curve.smoothPoints, 0, kDegreesPerRadian), "AngleArm1, Smooth Hand-over on", colors::kInk));
    angles.series.push_back(
        thin(keySeries(curve.smoothPoints, 1, kDegreesPerRadian), "AngleArm2, Smooth Hand-over on", colors::kRed));
    // Keys 2 and 3 are lengths already in scene units, so they go unscaled to the offsets chart.
    offsets.series.push_back(
        thin(keySeries(curve.smoothPoints, 2, 1.0), "ZPosArm2, Smooth Hand-over on", colors::kInk));
    offsets.series.push_back(
        thin(keySeries(curve.smoothPoints, 3, 1.0), "ZPosArm3, Smooth Hand-over on", colors::kRed));
}

}  // namespace

Figure stretchCurveFigure(const StretchCurve& curve) {
    LineSeries arm1;
    arm1.label = std::string(solverChannelName(SolverChannel::AngleArm1)) + " (upper bone)";
    arm1.color = colors::kBlue;
    LineSeries arm2;
    arm2.label = std::string(solverChannelName(SolverChannel::AngleArm2)) + " (bend of the middle bone)";
    arm2.color = colors::kOrange;
    LineSeries z2;
    z2.label = std::string(solverChannelName(SolverChannel::ZPosArm2)) + " (upper bone lengthening)";
    z2.color = colors::kGreen;
    LineSeries z3;
    z3.label = std::string(solverChannelName(SolverChannel::ZPosArm3)) + " (middle bone lengthening)";
    z3.color = colors::kPurple;
    z3.dashed = true;
    for (const CurvePoint& p : curve.points) {
        arm1.x.push_back(p.distance);
        arm1.y.push_back(p.keys[0] * kDegreesPerRadian);
        arm2.x.push_back(p.distance);
        arm2.y.push_back(p.keys[1] * kDegreesPerRadian);
        z2.x.push_back(p.distance);
        z2.y.push_back(p.keys[2]);
        z3.x.push_back(p.distance);
        z3.y.push_back(p.keys[3]);
    }
    // The last point's distance ends the axis, which relies on the points being in increasing
    // distance. With no points the range is 0 to 1, so it still has a width.
    const AxisRange distances{0.0, curve.points.empty() ? 1.0 : curve.points.back().distance};

    Chart angles;
    angles.title = "Bend angles";
    angles.xLabel = "distance from the root to the controller (scene units)";
    angles.yLabel = "angle (degrees)";
    angles.xRange = distances;
    angles.includeZeroY = true;
    addRegions(angles, curve, true);
    angles.series = {arm1, arm2};

    Chart offsets;
    offsets.title = "Stretch offsets";
    offsets.xLabel = angles.xLabel;
    offsets.yLabel = "lengthening (scene units)";
    offsets.xRange = distances;
    offsets.includeZeroY = true;
    addRegions(offsets, curve, false);
    offsets.series = {z2, z3};
    // This has to follow both series assignments above, which would otherwise discard the smooth
    // lines it appends.
    addSmoothSeries(angles, offsets, curve);

    const CurveSettings& s = curve.settings;
    Figure figure;
    figure.title = "Quellomark stretch curve";
    figure.width = 1200;
    figure.height = 900;
    figure.footnote = "Bones " + readable(s.len0) + " and " + readable(s.len1) + ", Stretch " + readable(s.stretch) +
                      ", autoStretch " + readable(s.autoStretch) + ", maxStretch " + readable(s.maxStretch) +
                      "; cap at " + readable(curve.limits.cap) + ". Values are the keys the plug-in wrote" +
                      (curve.smoothPoints.empty() ? "." : "; the thin dashed lines with Smooth Hand-over on.");
    figure.charts = {angles, offsets};
    return figure;
}

}  // namespace qm_cli
