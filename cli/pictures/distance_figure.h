// The controller's distance from the root and the hand's distance from the controller over a run.
#pragma once

#include <string>

#include "cli/run/evaluation_run.h"
#include "cli/pictures/chart.h"

namespace qm_cli {

// The controller's distance from the root against the limb's length and its cap, capped times shaded.
Chart reachChart(const RunRecord& record, std::size_t instance);

Figure distanceFigure(const RunRecord& record, std::size_t instance, const std::string& title);

}  // namespace qm_cli
