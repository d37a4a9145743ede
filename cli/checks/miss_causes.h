// Why a hand misses its controller, where the scene shows it: a limb bone that does not lie along
// the root's +Z, a controller that hangs below the root, or a scale above the limb.
#pragma once

#include <vector>

#include "cli/checks/rig_finding.h"
#include "cli/run/evaluation_run.h"
#include "standin/host.h"

namespace qm_cli {

// Adds to every "miss" finding the causes found at its first time: a clause of the message each,
// and the numbers behind them among its values.
void explainMisses(standin::Host& host, const RunRecord& record, std::vector<RigFinding>& findings);

}  // namespace qm_cli
