// What the exchange tests read back from the command: the bones of a saved scene, and the world
// positions `run --json --track` reports for named items.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qm_cli_test {

struct Point {
    double x = 0, y = 0, z = 0;
};
double distance(const Point& a, const Point& b);

// The bones of a saved scene, in file order.
std::vector<std::string> boneNames(const std::string& scene);

// `run --json --track` of every named item: per sample, name -> world position.
struct TrackedRun {
    std::vector<double> times;
    std::vector<std::map<std::string, Point>> positions;
};
// Fails the test (and returns no samples) when the run fails.
TrackedRun trackedRun(const std::string& scene, const std::vector<std::string>& names,
                      const std::vector<std::string>& range = {});

}  // namespace qm_cli_test
