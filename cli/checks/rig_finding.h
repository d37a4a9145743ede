// One thing `quellomark check` found in a rig or in its motion.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm_cli {

struct RigFinding {
    std::string kind;  // "unbound", "pop", ... (docs/check-json.md)
    std::string instance;  // the instance's label, "Shoulder" or "Shoulder#2"
    // Motion findings: the first and last evaluated time they cover (a single time: both equal).
    std::optional<double> fromTime;
    std::optional<double> toTime;
    std::string message;  // one line, without the frame and the instance
    std::vector<std::pair<std::string, double>> values;  // the numbers behind the message
    // For a pop, the rule it broke: "relative" (its neighbours), "limit" (the turn per frame) or
    // "both"; empty for the other kinds.
    std::string rule{};
};

}  // namespace qm_cli
