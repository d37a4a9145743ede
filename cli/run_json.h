// The document `quellomark run --json` writes (docs/run-json.md).
#pragma once

#include <string>

#include "cli/evaluation_run.h"

namespace qm_cli {

inline constexpr const char* kRunJsonFormat = "quellomark-run";
inline constexpr int kRunJsonVersion = 1;

// Numbers are written so that they read back as the same doubles.
std::string runJson(const RunRecord& record);

}  // namespace qm_cli
