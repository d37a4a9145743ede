#include "cli/pictures/check_figure.h"

#include <set>

#include "cli/name_text.h"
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
    {"pop", "pop: a change far above its neighbours'", colors::orange},
    {"flip", "flip: the root turns by nearly half a turn", colors::purple},
    {"miss", "miss: the hand misses a controller it can reach", colors::green},
};

}  // namespace

Figure checkFigure(const RunRecord& record, const std::vector<RigFinding>& findings, const std::string& title) {
    Figure figure;
    figure.title = title;
    figure.width = 1200;
    figure.columns = 1;
    for (std::size_t k = 0; k < record.instances.size(); ++k) {
        Chart chart = reachChart(record, k);
        const std::string label = instanceLabel(record.instances[k]);
        // Names are drawn as the reports print them, control characters escaped.
        chart.title = "Reach of " + escapedName(label);
        std::set<std::string> labelled;
        for (const RigFinding& f : findings) {
            if (f.instance != label || !f.fromTime) continue;
            for (const MarkStyle& style : kStyles) {
                if (f.kind != style.kind) continue;
                // A run of frames is marked at both of its ends.
                for (const double time : {*f.fromTime, *f.toTime}) {
                    MarkLine mark;
                    mark.x = time;
                    mark.color = style.color;
                    mark.dashed = false;
                    if (labelled.insert(style.kind).second) mark.label = style.legend;
                    chart.marks.push_back(mark);
                    if (*f.toTime == *f.fromTime) break;
                }
            }
        }
        figure.charts.push_back(std::move(chart));
    }
    figure.height = 120 + 420 * static_cast<int>(std::max<std::size_t>(1, figure.charts.size()));
    figure.footnote = "Lines mark the frames that check flagged; shaded: the controller is out of reach (capped).";
    return figure;
}

}  // namespace qm_cli
