// Vectors of the world positions that `run --json --track` reports, for checking poses by
// geometry in the command's tests.
#pragma once

#include <cmath>

#include <nlohmann/json.hpp>

namespace qm_cli_test {

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double angleBetween(V3 a, V3 b) { return std::atan2(length(cross(a, b)), dot(a, b)); }
inline V3 vec(const nlohmann::json& j) { return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()}; }

}  // namespace qm_cli_test
