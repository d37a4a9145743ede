// The limb's poses over a run, across its bend plane and along the limb, with the controller's path.
#pragma once

#include <string>

#include "cli/run/evaluation_run.h"
#include "cli/pictures/chart.h"

namespace qm_cli {

// The poses of one handler instance of the record. The views are the limb's own: across the plane
// it bends in over the run (the bend at its true size), and looking along it from the root.
Figure poseFigure(const RunRecord& record, std::size_t instance, const std::string& title);

}  // namespace qm_cli
