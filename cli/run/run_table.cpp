/*
 * Sets up the streamed table of a run and fills the cells of its rows. The headers and the cells
 * are built separately but must agree column by column: six fixed columns, the solver channels,
 * then three columns for each tracked item. Widths that can be worked out from the times and the
 * record are announced before the first row.
 */
#include "cli/run/run_table.h"

#include <algorithm>

#include "cli/session/solver_channel_set.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"

namespace qm_cli {

namespace {

constexpr int kAngleDecimals = 3;

}  // namespace

std::unique_ptr<StreamedTable> runTable(const RunRecord& record, const std::vector<double>& times, std::FILE* out) {
    std::vector<std::string> headers{"time", "frame", "item", "heading", "pitch", "bank"};
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        headers.push_back(solverChannelName(static_cast<SolverChannel>(i)));
    for (const std::string& name : record.trackedNames) {
        headers.push_back(name + ".x");
        headers.push_back(name + ".y");
        headers.push_back(name + ".z");
    }
    auto table = std::make_unique<StreamedTable>(headers, out, kRunTableSettlingRows);
    table->alignLeft(2);
    // Times, frames and items are known beforehand: a long table's first rows need not show the
    // widest of them. Times increase, so the widest time is one of the ends.
    if (!times.empty()) {
        table->expectWidth(0, std::max(fixed(times.front(), 4).size(), fixed(times.back(), 4).size()));
        // With 1000 times, 4 instances make 4000 rows, within the 4096 held back, so the frame
        // texts are not measured; 5 instances make 5000 and they are.
        if (times.size() * record.instances.size() > kRunTableSettlingRows) {
            std::size_t frameWidth = 0;
            for (const double time : times)
                frameWidth = std::max(frameWidth, frameText(time, record.fps).size());
            table->expectWidth(1, frameWidth);
        }
    }
    for (const HandlerInstance& instance : record.instances)
        table->expectWidth(2, displayWidth(escapedName(instanceLabel(instance))));
    return table;
}

void runTableRow(const RunRecord& record, const TimeSample& sample, std::size_t k, std::vector<std::string>& cells) {
    const InstanceSample& s = sample.instances[k];
    // Ten cells come before the tracked ones: time, frame, item, three angles and four keys. This
    // matches the headers only while kOutputChannelCount is 4; a further channel needs a cell here
    // and shifts the tracked ones.
    cells.resize(10 + 3 * sample.tracked.size());
    cells[0] = fixed(sample.time, 4);
    cells[1] = frameText(sample.time, record.fps);
    cells[2] = instanceLabel(record.instances[k]);
    cells[3] = degrees(s.rotation.x, kAngleDecimals);
    cells[4] = degrees(s.rotation.y, kAngleDecimals);
    cells[5] = degrees(s.rotation.z, kAngleDecimals);
    cells[6] = keyText(s.keys[0], true, kAngleDecimals);
    cells[7] = keyText(s.keys[1], true, kAngleDecimals);
    cells[8] = keyText(s.keys[2], false, kAngleDecimals);
    cells[9] = keyText(s.keys[3], false, kAngleDecimals);
    // Tracked positions belong to the time, not to an instance: shown on its first row.
    const bool first = k == 0;
    // Three cells for each item: t = 1 fills cells 13 to 15. On later rows they are set to empty,
    // as `cells` still holds the row before.
    for (std::size_t t = 0; t < sample.tracked.size(); ++t) {
        const standin::Vec3& p = sample.tracked[t];
        for (int i = 0; i < 3; ++i)
            cells[10 + 3 * t + static_cast<std::size_t>(i)] = first ? fixed(p[i], 4) : std::string();
    }
}

}  // namespace qm_cli
