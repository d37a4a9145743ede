// The limb's poses over a run, from the side and from above, with the controller's path.
#pragma once

#include <string>

#include "cli/run/evaluation_run.h"
#include "cli/pictures/chart.h"

namespace qm_cli {

// The poses of one handler instance of the record.
Figure poseFigure(const RunRecord& record, std::size_t instance, const std::string& title);

}  // namespace qm_cli
