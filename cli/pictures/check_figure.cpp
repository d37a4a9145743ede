/*
 * Draws the check's findings onto reach charts, and splits a scene with many instances over
 * several pictures of limited height. checkPictures plans consecutive ranges of instances, and
 * checkFigure draws one such range: each instance gets a reach chart, onto which the findings that
 * carry its label and a time are laid as vertical marks. Findings are matched to instances by
 * label text, not by index. The two height constants serve both the plan and the final figure
 * height, so they must change together.
 */
#include "cli/pictures/check_figure.h"

#include <algorithm>
#include <set>

#include "cli/text/name_text.h"
#include "cli/pictures/distance_figure.h"

namespace qm_cli {

namespace {

struct MarkStyle {
    const char* kind;
    const char* legend;
    Rgb color;
};

// Capped times are shaded by the reach chart itself; the other motion findings get a line.
constexpr MarkStyle kStyles[] = {
    {"pop", "pop: a change far above its neighbours'", colors::kOrange},
    {"flip", "flip: the root turns by nearly half a turn", colors::kPurple},
    {"miss", "miss: the hand misses a controller it can reach", colors::kGreen},
};

// The figure's title and footnote, and every instance's chart.
constexpr int kFrameHeight = 120;
constexpr int kChartHeight = 420;

}  // namespace

// The integer division drops the part chart that would not fit: (16384 - 120) / 420 gives 38
// instances.
std::size_t instancesPerCheckPicture() {
    return static_cast<std::size_t>((kLargestCheckPictureHeight - kFrameHeight) / kChartHeight);
}

std::vector<CheckPicture> checkPictures(std::size_t instances) {
    const std::size_t most = instancesPerCheckPicture();
    // Rounds up, and keeps one picture for zero instances. With 38 to a picture, 77 instances need
    // 3, which the loop fills with 26, 26 and 25.
    const std::size_t total = std::max<std::size_t>(1, (instances + most - 1) / most);
    std::vector<CheckPicture> pictures;
    std::size_t first = 0;
    for (std::size_t n = 0; n < total; ++n) {
        const std::size_t count = instances / total + (n < instances % total ? 1 : 0);
        pictures.push_back({first, count, n + 1, total});
        first += count;
    }
    return pictures;
}

Figure checkFigure(const RunRecord& record, const std::vector<RigFinding>& findings, const std::string& title,
                   const CheckPicture& picture) {
    const std::size_t all = record.instances.size();
    const std::size_t first = std::min(picture.first, all);
    // Limits the count before adding it, as the default count is the largest std::size_t and first
    // + count would wrap around.
    const std::size_t end = first + std::min(picture.count, all - first);
    Figure figure;
    figure.title = title;
    if (picture.total > 1)
        figure.title += ", instances " + std::to_string(first + 1) + " to " + std::to_string(end) + " of " +
                        std::to_string(all) + " (picture " + std::to_string(picture.number) + " of " +
                        std::to_string(picture.total) + ")";
    figure.width = 1200;
    figure.columns = 1;
    for (std::size_t k = first; k < end; ++k) {
        Chart chart = reachChart(record, k);
        const std::string label = instanceLabel(record.instances[k]);
        // Names are drawn as the reports print them, control characters escaped.
        chart.title = "Reach of " + escapedName(label);
        std::set<std::string> labelled;
        for (const RigFinding& f : findings) {
            // Only fromTime is tested, so a finding that sets it must set toTime as well: both are
            // dereferenced below.
            if (f.instance != label || !f.fromTime) continue;
            for (const MarkStyle& style : kStyles) {
                if (f.kind != style.kind) continue;
                // A run of frames is marked at both of its ends.
                for (const double time : {*f.fromTime, *f.toTime}) {
                    MarkLine mark;
                    mark.x = time;
                    mark.color = style.color;
                    mark.dashed = false;
                    // The insert succeeds once per kind and chart, so later marks of that kind
                    // stay without a legend entry.
                    if (labelled.insert(style.kind).second) mark.label = style.legend;
                    chart.marks.push_back(mark);
                    // A finding on a single frame has equal ends and gets one line instead of two
                    // on top of each other.
                    if (*f.toTime == *f.fromTime) break;
                }
            }
        }
        figure.charts.push_back(std::move(chart));
    }
    figure.height = kFrameHeight + kChartHeight * static_cast<int>(std::max<std::size_t>(1, figure.charts.size()));
    figure.footnote = "Lines mark the frames that check flagged; shaded: the controller is out of reach (capped).";
    return figure;
}

}  // namespace qm_cli
