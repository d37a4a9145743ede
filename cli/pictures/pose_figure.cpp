#include "cli/pictures/pose_figure.h"

#include <algorithm>
#include <cmath>

#include "cli/text/number_text.h"

namespace qm_cli {

namespace {

constexpr std::size_t kMostPoses = 16;  // more would hide one another

using standin::Vec3;

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector along v; none (zero) for one too short to tell a direction.
Vec3 unit(const Vec3& v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 1e-12)) return {};
    return {v.x / length, v.y / length, v.z / length};
}

// The limb's own axes over the run: along it (from the root to where its last joint is on
// average), the bend plane's normal, and the third, in the bend plane across the limb. A view across
// the plane shows the bend at its true size, whichever way the limb points in the world.
struct LimbAxes {
    Vec3 origin;  // the root at the first time
    Vec3 along;
    Vec3 across;  // in the bend plane
    Vec3 normal;
};

LimbAxes limbAxes(const RunRecord& record, std::size_t instance) {
    LimbAxes axes;
    Vec3 reach{};
    Vec3 bend{};
    bool first = true;
    for (const TimeSample& sample : record.samples) {
        const std::vector<Vec3>& joints = sample.instances[instance].pose.joints;
        if (joints.size() < 2) continue;
        if (first) axes.origin = joints.front();
        first = false;
        const Vec3 out = minus(joints.back(), joints.front());
        reach = plus(reach, unit(out));
        if (joints.size() >= 3) {
            // The joints between the root and the last one (the upper bone may sit at the root).
            Vec3 sum{};
            for (std::size_t j = 1; j + 1 < joints.size(); ++j)
                sum = plus(sum, cross(minus(joints[j], joints.front()), out));
            Vec3 n = unit(sum);
            // A limb that bends the other way at some times turns the normal over, not away.
            if (dot(n, bend) < 0.0) n = {-n.x, -n.y, -n.z};
            bend = plus(bend, n);
        }
    }
    axes.along = unit(reach);
    if (dot(axes.along, axes.along) == 0.0) axes.along = {0.0, 0.0, 1.0};
    axes.normal = unit(minus(bend, Vec3{axes.along.x * dot(bend, axes.along), axes.along.y * dot(bend, axes.along),
                                        axes.along.z * dot(bend, axes.along)}));
    if (dot(axes.normal, axes.normal) == 0.0) {
        // A straight limb has no bend plane: the one holding the world's up (or X, for a limb along up).
        const Vec3 helper = std::fabs(axes.along.y) < 0.9 ? Vec3{0.0, 1.0, 0.0} : Vec3{1.0, 0.0, 0.0};
        axes.normal = unit(cross(axes.along, helper));
    }
    axes.across = cross(axes.normal, axes.along);
    return axes;
}

// What a view shows across and up the page, as axes of the limb.
enum class Axis { Along, Across, Normal };

struct View {
    const char* title;
    Axis acrossPage;
    Axis upPage;
    const char* acrossLabel;
    const char* upLabel;
};

constexpr View kBendPlane{"Across the bend plane", Axis::Along, Axis::Across, "along the limb (scene units)",
                          "across it, in the bend plane (scene units)"};
constexpr View kAlong{"Along the limb, from its root", Axis::Normal, Axis::Across,
                      "out of the bend plane (scene units)", "across it, in the bend plane (scene units)"};

double coordinate(const LimbAxes& axes, Axis axis, const Vec3& point) {
    const Vec3 d = minus(point, axes.origin);
    switch (axis) {
        case Axis::Along:
            return dot(d, axes.along);
        case Axis::Across:
            return dot(d, axes.across);
        case Axis::Normal:
            return dot(d, axes.normal);
    }
    return 0.0;
}

// Evenly spread samples, the first and the last among them.
std::vector<std::size_t> poseIndices(std::size_t count) {
    std::vector<std::size_t> indices;
    // Rounded up: 100 samples give a stride of 115 / 16 = 7, so the indices 0, 7, ... 98.
    const std::size_t stride = std::max<std::size_t>(1, (count + kMostPoses - 1) / kMostPoses);
    for (std::size_t i = 0; i < count; i += stride)
        indices.push_back(i);
    // The stride may step past the end. In the example of 100 samples this adds 99; for 15 samples
    // the stride is 1 and the last is already there.
    if (count > 0 && indices.back() != count - 1) indices.push_back(count - 1);
    return indices;
}

Chart viewChart(const RunRecord& record, std::size_t instance, const LimbAxes& axes, const View& view) {
    Chart chart;
    chart.title = view.title;
    chart.xLabel = view.acrossLabel;
    chart.yLabel = view.upLabel;
    chart.sameScale = true;

    const std::size_t count = record.samples.size();
    if (count == 0) return chart;
    const double firstTime = record.samples.front().time;
    const double lastTime = record.samples.back().time;
    const double span = lastTime > firstTime ? lastTime - firstTime : 1.0;

    LineSeries path;

    path.label = "controller path";
    path.color = colors::kOrange;
    path.dashed = true;
    path.width = 1.8;
    LineSeries capped;
    capped.label = "controller out of reach";
    capped.color = colors::kRed;
    capped.line = false;
    capped.markerRadius = 3.5;
    capped.alpha = 0.8;
    for (const TimeSample& sample : record.samples) {
        const InstanceSample& s = sample.instances[instance];
        if (!s.pose.hasController) continue;
        const double x = coordinate(axes, view.acrossPage, s.pose.controller);
        const double y = coordinate(axes, view.upPage, s.pose.controller);
        path.x.push_back(x);
        path.y.push_back(y);
        if (s.capped) {
            capped.x.push_back(x);
            capped.y.push_back(y);
        }
    }

    for (const std::size_t i : poseIndices(count)) {
        const TimeSample& sample = record.samples[i];
        const LimbPose& pose = sample.instances[instance].pose;
        LineSeries limb;
        limb.color = sequentialColor((sample.time - firstTime) / span);
        limb.alpha = 0.85;
        limb.width = 2.2;
        limb.markerRadius = 2.6;
        for (const standin::Vec3& joint : pose.joints) {
            limb.x.push_back(coordinate(axes, view.acrossPage, joint));
            limb.y.push_back(coordinate(axes, view.upPage, joint));
        }
        chart.series.push_back(std::move(limb));
    }
    chart.series.push_back(std::move(path));
    if (!capped.x.empty()) chart.series.push_back(std::move(capped));
    chart.scale = ScaleLegend{"limb, time", fixed(firstTime, 2) + " s", fixed(lastTime, 2) + " s"};
    return chart;
}

}  // namespace

Figure poseFigure(const RunRecord& record, std::size_t instance, const std::string& title) {
    Figure figure;
    figure.title = title;
    figure.width = 1400;
    figure.height = 720;
    figure.columns = 2;
    figure.footnote =
        "Each line is the limb at one evaluated time: root, upper bone, elbow, wrist and hand tip, from the "
        "world positions the host gives, measured from the root along the limb's own axes over the run.";
    const LimbAxes axes = limbAxes(record, instance);
    figure.charts.push_back(viewChart(record, instance, axes, kBendPlane));
    figure.charts.push_back(viewChart(record, instance, axes, kAlong));
    return figure;
}

}  // namespace qm_cli
