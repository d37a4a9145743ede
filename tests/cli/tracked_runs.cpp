/*
 * Runs the command as a process and turns its JSON output into positions for each sample; bone
 * names come straight from the scene file, without a run.
 */
#include "tracked_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {

using Json = nlohmann::json;

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

std::vector<std::string> boneNames(const std::string& scene) {
    std::vector<std::string> names;
    const Json file = Json::parse(readFile(scene));
    // A missing key makes at() throw, so a malformed scene is not mistaken for one without bones.
    for (const Json& item : file.at("items"))
        if (item.at("kind") == "bone") names.push_back(item.at("name"));
    return names;
}

TrackedRun trackedRun(const std::string& scene, const std::vector<std::string>& names,
                      const std::vector<std::string>& range) {
    std::vector<std::string> args{"run", scene, "--json", "-"};
    // Each name gets its own flag: A and B become --track A --track B.
    for (const std::string& name : names)
        args.insert(args.end(), {"--track", name});
    args.insert(args.end(), range.begin(), range.end());
    const ProcessResult run = runQuellomark(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    TrackedRun out;
    // EXPECT_EQ does not leave the function, so this return keeps a failed run's output from the
    // parser.
    if (run.exitCode != 0) return out;
    const Json json = Json::parse(run.out);
    for (const Json& sample : json.at("samples")) {
        out.times.push_back(sample.at("time"));
        std::map<std::string, Point> at;
        for (const auto& [name, p] : sample.at("tracked").items())
            at[name] = {p[0], p[1], p[2]};
        // Added once per sample, like the time, so times[i] belongs to positions[i].
        out.positions.push_back(at);
    }
    return out;
}

}  // namespace qm_cli_test
