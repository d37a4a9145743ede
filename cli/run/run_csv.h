// The table of `quellomark run` as CSV (--csv FILE): a header line and a line per time and
// instance, the same columns as the table, angles in radians, numbers that read back exactly.
#pragma once

#include <string>

#include "cli/run/evaluation_run.h"

namespace qm_cli {

std::string runCsvHeader(const RunRecord& record);
// Appends the lines of one time's instances.
void runCsvRows(std::string& lines, const RunRecord& record, const TimeSample& sample);

// A CSV field: as it is, or in double quotes (doubled inside) when it holds a comma, a quote or a
// line break.
std::string csvField(const std::string& text);

}  // namespace qm_cli
