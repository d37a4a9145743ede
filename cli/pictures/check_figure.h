// The reach over time of every instance, with the frames `quellomark check` flagged marked on it.
#pragma once

#include <vector>

#include "cli/checks/rig_finding.h"
#include "cli/evaluation_run.h"
#include "cli/pictures/chart.h"

namespace qm_cli {

Figure checkFigure(const RunRecord& record, const std::vector<RigFinding>& findings, const std::string& title);

}  // namespace qm_cli
