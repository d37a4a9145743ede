#include "cli/pictures/pose_figure.h"

#include <algorithm>

#include "cli/text/number_text.h"

namespace qm_cli {

namespace {

constexpr std::size_t kMostPoses = 16;  // more would hide one another

// Which world axes a view shows across and up the page.
struct View {
    const char* title;
    int across;
    int up;
    const char* acrossLabel;
    const char* upLabel;
};

constexpr View kSide{"From the side", 2, 1, "Z (scene units)", "Y (scene units)"};
constexpr View kTop{"From above", 0, 2, "X (scene units)", "Z (scene units)"};

// Evenly spread samples, the first and the last among them.
std::vector<std::size_t> poseIndices(std::size_t count) {
    std::vector<std::size_t> indices;
    const std::size_t stride = std::max<std::size_t>(1, (count + kMostPoses - 1) / kMostPoses);
    for (std::size_t i = 0; i < count; i += stride)
        indices.push_back(i);
    if (count > 0 && indices.back() != count - 1) indices.push_back(count - 1);
    return indices;
}

Chart viewChart(const RunRecord& record, std::size_t instance, const View& view) {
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
    path.color = colors::orange;
    path.dashed = true;
    path.width = 1.8;
    LineSeries capped;
    capped.label = "controller out of reach";
    capped.color = colors::red;
    capped.line = false;
    capped.markerRadius = 3.5;
    capped.alpha = 0.8;
    for (const TimeSample& sample : record.samples) {
        const InstanceSample& s = sample.instances[instance];
        if (!s.pose.hasController) continue;
        path.x.push_back(s.pose.controller[view.across]);
        path.y.push_back(s.pose.controller[view.up]);
        if (s.capped) {
            capped.x.push_back(s.pose.controller[view.across]);
            capped.y.push_back(s.pose.controller[view.up]);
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
            limb.x.push_back(joint[view.across]);
            limb.y.push_back(joint[view.up]);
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
        "Each line is the limb at one evaluated time: root, upper bone, elbow, wrist and "
        "hand tip, as world positions from the host.";
    figure.charts.push_back(viewChart(record, instance, kSide));
    figure.charts.push_back(viewChart(record, instance, kTop));
    return figure;
}

}  // namespace qm_cli
