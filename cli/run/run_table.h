// The table `quellomark run` prints: a row per time and instance, angles in degrees.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/run/evaluation_run.h"
#include "cli/text/text_table.h"

namespace qm_cli {

// Rows are held back until there are this many, to set the columns' widths.
inline constexpr std::size_t kRunTableSettlingRows = 4096;

// The table with its headers and the widths known before any row: those of the times, the frames
// (for a long table) and the instances' labels.
std::unique_ptr<StreamedTable> runTable(const RunRecord& record, const std::vector<double>& times, std::FILE* out);

// The cells of instance k's row at the sample's time, into `cells`, whose storage is reused.
void runTableRow(const RunRecord& record, const TimeSample& sample, std::size_t k, std::vector<std::string>& cells);

}  // namespace qm_cli
