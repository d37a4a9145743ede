// Rigs evaluated on several threads (--jobs): every output is, byte for byte, that of one thread,
// whether the rigs share nothing, share a controller, aim at each other's bones or drive each
// other's channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

std::string examplePath(const std::string& name) { return std::string(QM_SOURCE_DIR) + "/" + name; }

// Renames an item throughout the arm's items: names, parents, owners, drivers' items and the
// handler's stored names.
void renameIn(Json& items, const std::string& from, const std::string& to) {
    for (Json& item : items) {
        for (const char* field : {"name", "parent", "owner"})
            if (item.contains(field) && item.at(field) == from) item[field] = to;
        if (item.contains("drivers"))
            for (Json& driver : item.at("drivers"))
                if (driver.at("item") == from) driver["item"] = to;
        if (item.contains("handlers"))
            for (Json& handler : item.at("handlers"))
                for (Json& value : handler.at("data"))
                    if (value.contains("text") && value.at("text") == from) value["text"] = to;
    }
}

// `count` copies of the demonstration arm, arm i's items named with the suffix i ("Shoulder3",
// "Hand3", "Hand3Ctrl"), each controller moved along X so that no two arms do the same.
Json demoArms(int count) {
    const Json demo = Json::parse(readFile(demoScenePath()));
    Json scene = demo;
    scene["items"] = Json::array();
    for (int i = 0; i < count; ++i) {
        Json items = demo.at("items");
        const std::string n = std::to_string(i);
        // The controller first: "HandCtrl" holds "Hand".
        renameIn(items, "HandCtrl", "Hand" + n + "Ctrl");
        for (const char* name : {"Shoulder", "UpperArm", "Forearm", "Hand"})
            renameIn(items, name, name + n);
        for (Json& item : items) {
            if (item.at("name") != "Hand" + n + "Ctrl") continue;
            for (Json& key : item.at("motion").at("Position.X"))
                key["value"] = key.at("value").get<double>() + 0.1 * i;
        }
        for (Json& item : items)
            scene["items"].push_back(item);
    }
    scene["selection"] = Json::array();
    return scene;
}

Json& itemNamed(Json& scene, const std::string& name) {
    for (Json& item : scene.at("items"))
        if (item.at("name") == name) return item;
    throw std::runtime_error("no item " + name);
}

// The arm's controller, as its handler stores it.
void aimAt(Json& scene, int arm, const std::string& controller) {
    Json& data = itemNamed(scene, "Shoulder" + std::to_string(arm)).at("handlers").at(0).at("data");
    data.at(0)["text"] = controller;
}

struct JobsCase {
    const char* name;
    Json scene;
    std::vector<std::string> more;  // further arguments of the run
};

std::vector<JobsCase> jobsCases() {
    std::vector<JobsCase> cases;
    cases.push_back({"independent arms", demoArms(7), {}});
    // A pre-roll, run by the threads too, and items tracked in every tree.
    cases.push_back({"independent arms from frame 40",
                     demoArms(5),
                     {"--frames", "40:90", "--track", "Hand0", "--track", "Hand4Ctrl", "--track", "Forearm2"}});

    Json shared = demoArms(6);
    aimAt(shared, 1, "Hand0Ctrl");
    aimAt(shared, 4, "Hand0Ctrl");
    cases.push_back({"arms sharing a controller", shared, {}});

    // Arm 2 follows arm 1's forearm, which arm 1 bends first; arm 0 follows arm 3's hand, which
    // comes later in the host's order.
    Json chained = demoArms(6);
    aimAt(chained, 2, "Forearm1");
    aimAt(chained, 0, "Hand3");
    cases.push_back({"arms aiming at other arms' bones", chained, {"--track", "Hand2"}});

    // Arm 3's controller rises with arm 2's elbow angle, and a free item follows arm 5's stretch.
    Json driven = demoArms(6);
    itemNamed(driven, "Hand3Ctrl")["drivers"]["Position.Y"] = {
        {"item", "Shoulder2"}, {"groups", {"Quellomark"}}, {"channel", "AngleArm2"}, {"offset", 0.2}, {"factor", 0.5}};
    driven["items"].push_back({{"kind", "object"},
                               {"name", "Follower"},
                               {"drivers",
                                {{"Position.Z",
                                  {{"item", "Shoulder5"},
                                   {"groups", {"Quellomark"}},
                                   {"channel", "ZPosArm2"},
                                   {"offset", 0.0},
                                   {"factor", 2.0}}}}}});
    cases.push_back({"arms driving each other", driven, {"--track", "Follower", "--track", "Hand3Ctrl"}});

    // The rigging guide's leg without its pivot rotation, whose knee flips with the carried
    // twist: one rig, so one thread runs it whatever --jobs says.
    Json leg = Json::parse(readFile(examplePath("examples/leg.json")));
    for (Json& item : leg.at("items"))
        if (item.contains("motion")) item.at("motion").erase("PivotRotation.P");
    cases.push_back({"flipping leg", leg, {"--frames", "13:60"}});

    // Many blocks of times: a table that outgrows the rows it settles its columns on (up to frame
    // 512), then widens five times as a tracked item speeds away over the last frames, and an
    // instance whose name is wider in bytes than on a terminal.
    Json far = demoArms(8);
    renameIn(far.at("items"), "Shoulder2", "\u00c9paule2");
    Json key = Json::array();
    for (const auto& [time, value] :
         {std::pair{0.0, 0.0}, {17.5, 1.0}, {18.0, 100.0}, {18.5, 1e4}, {19.0, 1e5}, {20.0, 2e6}})
        key.push_back({{"time", time}, {"value", value}, {"shape", "linear"}});
    far["items"].push_back({{"kind", "object"}, {"name", "Far"}, {"motion", {{"Position.X", key}}}});
    cases.push_back({"many blocks, widening late", far, {"--frames", "0:599", "--track", "Far"}});
    return cases;
}

// The keys of every AngleArm1 envelope in the scene.
std::size_t bendKeys(const Json& value) {
    std::size_t count = 0;
    if (value.is_object()) {
        if (value.value("name", "") == "AngleArm1" && value.contains("keys")) count += value.at("keys").size();
        for (const auto& [key, inner] : value.items())
            count += bendKeys(inner);
    } else if (value.is_array()) {
        for (const Json& inner : value)
            count += bendKeys(inner);
    }
    return count;
}

struct RunOutputs {
    std::string saved, json, csv, out, table;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    EXPECT_EQ(from, text.size()) << "the last line has no line break";
    return lines;
}

// The first field of a CSV line, or the first cell of a table's line (after its blanks).
double leadingNumber(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

// The frames a case runs over, whole frames from the first to the last.
std::size_t frameCount(const JobsCase& c) {
    for (std::size_t i = 0; i + 1 < c.more.size(); ++i)
        if (c.more[i] == "--frames") {
            const std::string& range = c.more[i + 1];
            return std::stoul(range.substr(range.find(':') + 1)) - std::stoul(range) + 1;
        }
    return c.scene.at("frames").at("last").get<std::size_t>() - c.scene.at("frames").at("first").get<std::size_t>() + 1;
}

// The JSON holds a sample for each frame, in increasing time, and the CSV and the table a line for
// every sample and instance, in the JSON's order: no block of times is lost, doubled or put out
// of place.
void expectEveryTimeInOrder(const RunOutputs& outputs, std::size_t frames) {
    const Json json = Json::parse(outputs.json);
    const Json& samples = json.at("samples");
    ASSERT_EQ(samples.size(), frames);
    const std::size_t instances = samples.at(0).at("instances").size();
    const std::vector<std::string> csv = linesOf(outputs.csv);
    const std::vector<std::string> table = linesOf(outputs.table);
    ASSERT_EQ(csv.size(), 1 + samples.size() * std::max<std::size_t>(instances, 1));
    ASSERT_EQ(table.size(), csv.size());
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const double time = samples.at(s).at("time").get<double>();
        if (s > 0) {
            EXPECT_GT(time, samples.at(s - 1).at("time").get<double>());
        }
        for (std::size_t k = 0; k < instances; ++k) {
            const std::size_t line = 1 + s * instances + k;
            EXPECT_EQ(leadingNumber(csv[line]), time) << csv[line];
            EXPECT_NEAR(leadingNumber(table[line]), time, 5e-5) << table[line];
            const std::string item = samples.at(s).at("instances").at(k).at("item").get<std::string>();
            EXPECT_NE(csv[line].find("," + item + ","), std::string::npos) << csv[line];
        }
    }
}

RunOutputs runWithJobs(const TempDir& dir, const std::string& scene, const std::vector<std::string>& more,
                       const std::string& jobs) {
    const std::string stem = "jobs" + jobs;
    std::vector<std::string> args{"run",    scene,
                                  "--jobs", jobs,
                                  "--json", dir.file(stem + ".json"),
                                  "--csv",  dir.file(stem + ".csv"),
                                  "--save", dir.file(stem + "_scene.json")};
    args.insert(args.end(), more.begin(), more.end());
    const ProcessResult result = runQuellomark(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The table is printed only where no other output stands for it.
    std::vector<std::string> tableArgs{"run", scene, "--jobs", jobs};
    tableArgs.insert(tableArgs.end(), more.begin(), more.end());
    const ProcessResult table = runQuellomark(tableArgs);
    EXPECT_EQ(table.exitCode, 0) << table.err;
    return {readFile(dir.file(stem + "_scene.json")), readFile(dir.file(stem + ".json")),
            readFile(dir.file(stem + ".csv")), result.out, table.out};
}

TEST(Jobs, EveryOutputIsThatOfOneThread) {
    for (const JobsCase& c : jobsCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string scene = dir.file("scene.json");
        writeFile(scene, c.scene.dump(2));
        const RunOutputs one = runWithJobs(dir, scene, c.more, "1");
        const RunOutputs four = runWithJobs(dir, scene, c.more, "4");
        ASSERT_FALSE(one.json.empty());
        EXPECT_TRUE(one.saved == four.saved) << "the saved scenes differ";
        EXPECT_TRUE(one.json == four.json) << "the JSON differs";
        EXPECT_TRUE(one.csv == four.csv) << "the CSV differs";
        EXPECT_EQ(one.out, four.out);
        EXPECT_TRUE(one.table == four.table) << "the tables differ";
        expectEveryTimeInOrder(four, frameCount(c));
        // The rigs did bend: a run where nothing is keyed would be the same on any count of threads.
        EXPECT_GT(bendKeys(Json::parse(one.saved)), 40u);
    }
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FailedOutputCase {
    const char* name;
    const char* output;  // the command's output arguments, for the shell
    const char* reason;  // in the error line
};

// An output that the system stops taking partway through the run (a file grown beyond what the
// process may write, standard output on a full device) fails the run, however many threads make
// its text; the file it would have replaced keeps what it had, and no temporary file stays.
TEST(Jobs, AnOutputThatStopsMidRunFailsTheRunAndLeavesNoFile) {
    const std::vector<FailedOutputCase> cases{
        {"JSON", "--json out.json", "cannot write out.json: File too large"},
        {"CSV", "--csv out.csv", "cannot write out.csv: File too large"},
        {"table", "> /dev/full", "cannot write standard output"},
    };
    TempDir dir;
    // Some 1.8 MB of CSV, 7 MB of JSON and 1.4 MB of table, the size limit 512 KiB.
    writeFile(dir.file("scene.json"), demoArms(16).dump(2));
    for (const FailedOutputCase& c : cases)
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.name) + ", jobs " + jobs);
            for (const char* name : {"out.json", "out.csv"})
                writeFile(dir.file(name), "the user's\n");
            const ProcessResult result =
                runShell(std::string("trap '' XFSZ; ulimit -f 512; quellomark run scene.json --frames 0:999 --jobs ") +
                             jobs + " " + c.output,
                         dir.path());
            EXPECT_EQ(result.exitCode, 1) << result.err;
            EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out.csv", "out.json", "scene.json"}));
            for (const char* name : {"out.json", "out.csv"})
                EXPECT_EQ(readFile(dir.file(name)), "the user's\n");
        }
}

TEST(Jobs, CheckFindsTheSameOnFourThreads) {
    TempDir dir;
    Json scene = demoArms(5);
    aimAt(scene, 3, "Forearm1");
    writeFile(dir.file("scene.json"), scene.dump(2));
    std::vector<std::string> reports;
    for (const char* jobs : {"1", "4"}) {
        const std::string json = dir.file(std::string("check") + jobs + ".json");
        const ProcessResult result = runQuellomark({"check", dir.file("scene.json"), "--jobs", jobs, "--json", json});
        EXPECT_LE(result.exitCode, 1) << result.err;
        reports.push_back(readFile(json));
    }
    ASSERT_FALSE(reports[0].empty());
    EXPECT_TRUE(reports[0] == reports[1]);
}

TEST(Jobs, ACountBelowOneIsRefused) {
    for (const char* jobs : {"0", "-2", "many", ""}) {
        SCOPED_TRACE(jobs);
        const ProcessResult result = runQuellomark({"run", demoScenePath(), "--jobs", jobs});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("--jobs"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace qm_cli_test
