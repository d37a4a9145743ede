// What `quellomark check` prints and writes: the readable report and the JSON document
// (docs/check-json.md).
#pragma once

#include <string>
#include <vector>

#include "cli/checks/rig_finding.h"
#include "cli/checks/setup_checks.h"

namespace qm_cli {

inline constexpr const char* kCheckJsonFormat = "quellomark-check";
inline constexpr int kCheckJsonVersion = 1;

struct CheckResult {
    std::string scene;  // the file as named on the command line
    double fps = 30.0;
    std::vector<double> times;
    std::vector<InstanceSetup> setups;
    std::vector<RigFinding> findings;  // set-up findings first, then the motion in frame order
};

// "40" or "40-52": the frames a finding covers; "-" for a set-up finding.
std::string findingFrames(const RigFinding& finding, double fps);

std::string checkReportText(const CheckResult& result);
std::string checkJson(const CheckResult& result);

}  // namespace qm_cli
