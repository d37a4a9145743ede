// quellomark check: a small rig per finding, and a clean rig that shows none.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "png_picture.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

Json smallArm() { return Json::parse(readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json")); }

Json& item(Json& scene, const std::string& name) {
    for (Json& i : scene["items"])
        if (i["name"] == name) return i;
    throw std::runtime_error("no item " + name);
}

Json linearKeys(std::initializer_list<std::pair<double, double>> keys) {
    Json out = Json::array();
    for (const auto& [time, value] : keys)
        out.push_back({{"time", time}, {"value", value}, {"shape", "linear"}});
    return out;
}

// The controller on a straight line, from a to b over the scene's two seconds.
void moveController(Json& scene, std::array<double, 3> a, std::array<double, 3> b) {
    Json& motion = item(scene, "HandCtrl")["motion"];
    const char* axes[] = {"Position.X", "Position.Y", "Position.Z"};
    for (int i = 0; i < 3; ++i)
        motion[axes[i]] = linearKeys({{0.0, a[i]}, {2.0, b[i]}});
}

struct CheckRun {
    int exitCode = -1;
    std::string out;
    Json document;
    std::multiset<std::string> kinds;
};

CheckRun check(const Json& scene, const std::vector<std::string>& extra = {}) {
    TempDir dir;
    writeFile(dir.file("rig.json"), scene.dump(2));
    std::vector<std::string> args{"check", dir.file("rig.json"), "--json", dir.file("check.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult result = runQuellomark(args);
    CheckRun run;
    run.exitCode = result.exitCode;
    run.out = result.out;
    if (result.exitCode == 0 || result.exitCode == 1) {
        run.document = Json::parse(readFile(dir.file("check.json")));
        for (const Json& f : run.document["findings"])
            run.kinds.insert(f["kind"].get<std::string>());
    } else {
        ADD_FAILURE() << result.err;
    }
    return run;
}

TEST(CheckCommand, ACleanRigHasNoFindings) {
    const CheckRun run = check(smallArm());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(run.kinds.empty()) << run.out;
    EXPECT_TRUE(run.document["clean"].get<bool>());
    const Json& instance = run.document["instances"][0];
    EXPECT_TRUE(instance["bound"].get<bool>());
    EXPECT_EQ(instance["endItem"], "Hand");
    EXPECT_EQ(instance["controller"], "HandCtrl");
    EXPECT_EQ(instance["restLengths"], Json::array({1.0, 0.8}));
    EXPECT_NE(run.out.find("no findings"), std::string::npos) << run.out;
}

struct FindingCase {
    const char* name;
    std::function<void(Json&)> change;
    std::multiset<std::string> kinds;  // exactly what check reports
};

void dropDriver(Json& scene, const std::string& bone, const std::string& channel) {
    item(scene, bone)["drivers"].erase(channel);
}

const FindingCase kCases[] = {
    {"controller outside the selection's hierarchy",
     [](Json& s) {
         // Without stored names the controller is searched for below the selection's top item.
         item(s, "Shoulder")["handlers"][0]["data"] = Json::array();
     },
     {"unbound"}},
    {"limb bone without length", [](Json& s) { item(s, "Forearm")["restLength"] = 0.0; }, {"unbound"}},
    // The hand then stays at the origin of its parent's tip: 0.8 short.
    {"output that drives nothing", [](Json& s) { dropDriver(s, "Hand", "Position.Z"); }, {"unwired-output", "miss"}},
    {"offset that is not the parent bone's rest length",
     [](Json& s) { item(s, "Forearm")["drivers"]["Position.Z"]["offset"] = 0.8; },
     // The middle bone then sits 0.2 short: the hand misses too.
     {"driver-offset", "miss"}},
    {"output on the wrong bone",
     [](Json& s) {
         dropDriver(s, "Forearm", "Rotation.P");
         item(s, "Hand")["drivers"]["Rotation.P"] = {
             {"item", "Shoulder"}, {"groups", {"Quellomark"}}, {"channel", "AngleArm2"}};
     },
     {"driver-target", "miss"}},
    {"driver that scales the lengthening",
     [](Json& s) { item(s, "Forearm")["drivers"]["Position.Z"]["factor"] = 2.0; },
     // Only where the limb lengthens does the factor show: this controller stays within reach.
     {"driver-factor"}},
    {"channel group without one of its channels",
     [](Json& s) {
         Json envelopes = Json::array();
         for (const char* name : {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3", "IKFKBlend", "Stretch"})
             envelopes.push_back({{"name", name}, {"keys", Json::array()}});
         envelopes[4]["keys"] = linearKeys({{0.0, 0.0}});
         envelopes[5]["keys"] = linearKeys({{0.0, 1.0}});
         item(s, "Shoulder")["groups"] = {{{"name", "Quellomark"}, {"envelopes", envelopes}}};
     },
     {"missing-channel"}},
    {"two instances on one root",
     [](Json& s) {
         Json& handlers = item(s, "Shoulder")["handlers"];
         handlers.push_back(handlers[0]);
     },
     {"shared-group"}},
    {"input without keys",
     [](Json& s) {
         item(s, "Shoulder")["handlers"][0]["data"][4] = {{"envelope", Json::array()}};
     },
     {"unkeyed-input"}},
    {"setting outside 0 to 1",
     [](Json& s) {
         item(s, "Shoulder")["handlers"][0]["data"][3] = {{"float", 1.5}};
     },
     {"setting-range"}},
    {"controller out of reach",
     [](Json& s) {
         moveController(s, {0.0, 0.3, 2.0}, {0.0, 0.3, 3.0});
     },
     {"capped"}},
    {"scaled root: the hand overshoots",
     [](Json& s) {
         Json& motion = item(s, "Shoulder")["motion"];
         for (const char* axis : {"Scale.X", "Scale.Y", "Scale.Z"})
             motion[axis] = linearKeys({{0.0, 1.5}});
     },
     {"miss"}},
    {"blended root crossing behind itself",
     [](Json& s) {
         // Half blended Euler angles jump by half a turn where the aim's heading wraps at 180 degrees.
         item(s, "Shoulder")["handlers"][0]["data"][4] = {{"envelope", linearKeys({{0.0, 0.5}})}};
         moveController(s, {0.5, 0.0, -1.2}, {-0.5, 0.0, -1.2});
     },
     // Half blended, the root no longer aims at the controller: the hand misses it by what the blend
     // explains, and no more.
     {"flip"}},
};

TEST(CheckCommand, FindsEachProblemInASmallRig) {
    for (const FindingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Json scene = smallArm();
        c.change(scene);
        const CheckRun run = check(scene);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(run.kinds, c.kinds) << run.out;
        EXPECT_FALSE(run.document["clean"].get<bool>());
    }
}

// A name in a finding is escaped once, in the report as in the JSON's message.
TEST(CheckCommand, ANameInAFindingIsEscapedOnce) {
    Json scene = smallArm();
    scene["items"][0]["handlers"][0]["data"][0]["text"] =
        "Hand\x1b"
        "Ctrl";
    const CheckRun run = check(scene);
    EXPECT_NE(run.out.find("\"Hand\\x1bCtrl\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\\\\x1b"), std::string::npos) << run.out;
}

// Controller names the plug-in's default rule finds by their base name "HandCtrl". The stored
// names match nothing, so the plug-in falls back to its default rule; check must describe that
// rule for the controller the plug-in bound, which run shows by the hand reaching it.
TEST(CheckCommand, NamesTheDefaultRuleForEveryControllerThePluginFindsByItsBaseName) {
    for (const char* name : {"HandCtrl (2)", "HandCtrl(L)", "HandCtrl(2)", "HandCtrl (x)", "HandCtrl (2) (3)"}) {
        SCOPED_TRACE(name);
        Json scene = smallArm();
        scene["items"].insert(scene["items"].begin(), Json{{"kind", "object"}, {"name", "Rig"}});
        item(scene, "Shoulder")["parent"] = "Rig";
        Json& data = item(scene, "Shoulder")["handlers"][0]["data"];
        data[0] = {{"text", "Gone"}};
        data[1] = {{"text", "Gone"}};
        Json& controller = item(scene, "HandCtrl");
        controller["parent"] = "Rig";
        controller["name"] = name;

        TempDir dir;
        writeFile(dir.file("rig.json"), scene.dump(2));
        const ProcessResult run = runQuellomark(
            {"run", dir.file("rig.json"), "--to", "0", "--track", "Hand", "--track", name, "--json", "-"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Json tracked = Json::parse(run.out)["samples"][0]["tracked"];
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(tracked["Hand"][axis].get<double>(), tracked[name][axis].get<double>(), 1e-6);

        const Json instance = check(scene).document["instances"][0];
        EXPECT_TRUE(instance["bound"].get<bool>());
        EXPECT_EQ(instance["controller"], name);
        const std::string rule = instance["controllerRule"].get<std::string>();
        EXPECT_TRUE(rule.starts_with("named after the end item (\"HandCtrl\")")) << rule;
    }
}

// The demo arm's bones, with the controller moving slowly through the distance where the solve
// changes from bending the limb to stretching it: (1 + autoStretch) x 1.8.
TEST(CheckCommand, FindsThePopWhereTheLimbStartsToStretch) {
    Json scene = smallArm();
    moveController(scene, {0.0, 0.0, 1.79}, {0.0, 0.0, 1.81});
    const CheckRun run = check(scene);
    EXPECT_EQ(run.exitCode, 1);
    // The controller is at z = 1.79 + 0.01 t; the border is crossed before this frame.
    const double border = 1.001 * 1.8;
    const double crossing = (border - 1.79) / 0.01 * 30.0;
    const Json* bend = nullptr;
    for (const Json& f : run.document["findings"]) {
        if (f["kind"] == "pop" && f["message"].get<std::string>().rfind("AngleArm2 ", 0) == 0) bend = &f;
    }
    ASSERT_NE(bend, nullptr) << run.out;
    EXPECT_GT(bend->at("fromFrame").get<double>(), crossing);
    EXPECT_LT(bend->at("fromFrame").get<double>(), crossing + 1.0);
    EXPECT_NE(bend->at("message").get<std::string>().find("from the bent solve into"), std::string::npos);
    EXPECT_EQ(run.kinds.count("pop"), run.kinds.size()) << run.out;
    EXPECT_NE(run.out.find("pop"), std::string::npos);
    // The controller moves evenly: the pop is the rig's, not the animation's.
    EXPECT_EQ(run.out.find("the controller itself jumps"), std::string::npos) << run.out;
}

// A stepped key lifts the controller by 0.3 at one second while it glides along z by 0.2 over the
// two seconds, all within reach: the pops there say that the controller itself jumped, and by how
// much.
TEST(CheckCommand, SaysWhenAPopComesWithAJumpOfTheController) {
    Json scene = smallArm();
    moveController(scene, {0.0, 0.2, 1.2}, {0.0, 0.2, 1.4});
    item(scene, "HandCtrl")["motion"]["Position.Y"] =
        Json::parse(R"([{"time": 0.0, "value": 0.2}, {"time": 1.0, "value": 0.5, "shape": "stepped"},
                        {"time": 2.0, "value": 0.5, "shape": "linear"}])");
    const CheckRun run = check(scene);
    EXPECT_EQ(run.exitCode, 1);
    const double jump = std::hypot(0.3, 0.2 / 60.0);  // one frame of the glide beside the step
    int pops = 0;
    for (const Json& f : run.document["findings"]) {
        ASSERT_EQ(f["kind"], "pop") << run.out;
        EXPECT_EQ(f["fromFrame"], 30) << f.dump();
        EXPECT_NEAR(f["values"]["controllerMove"].get<double>(), jump, 1e-9);
        const std::string message = f["message"].get<std::string>();
        EXPECT_NE(message.find("; the controller itself jumps by " + std::to_string(jump).substr(0, 8) +
                               " from the frame before"),
                  std::string::npos)
            << message;
        ++pops;
    }
    EXPECT_GT(pops, 0) << run.out;
}

TEST(CheckCommand, MarksFlaggedFramesInAPictureAndKeepsToItsExitCodes) {
    TempDir dir;
    writeFile(dir.file("rig.json"), smallArm().dump());
    const ProcessResult clean = runQuellomark({"check", dir.file("rig.json"), "--png", dir.file("reach.png")});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_TRUE(isPng(dir.file("reach.png")));
    EXPECT_NE(clean.err.find("wrote " + dir.file("reach.png")), std::string::npos);

    EXPECT_EQ(runQuellomark({"check", dir.file("rig.json"), "--no-such-option"}).exitCode, 2);
    EXPECT_EQ(runQuellomark({"check"}).exitCode, 2);
    // The JSON alone on standard output.
    const ProcessResult json = runQuellomark({"check", dir.file("rig.json"), "--json", "-"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(Json::parse(json.out).at("format"), "quellomark-check");
}

// The small arm copied `rigs` times, every name of a copy ending in its number.
Json manyArms(int rigs) {
    const Json arm = smallArm();
    Json scene = arm;
    scene["items"] = Json::array();
    scene["selection"] = Json::array();
    for (int r = 0; r < rigs; ++r) {
        const std::string tag = "R" + std::to_string(r);
        for (Json copy : arm["items"]) {
            copy["name"] = copy["name"].get<std::string>() + tag;
            for (const char* link : {"parent", "owner"})
                if (copy.contains(link)) copy[link] = copy[link].get<std::string>() + tag;
            if (copy.contains("drivers"))
                for (Json& driver : copy["drivers"])
                    driver["item"] = driver["item"].get<std::string>() + tag;
            if (copy.contains("handlers"))
                for (Json& handler : copy["handlers"])
                    for (int name = 0; name < 2; ++name)
                        handler["data"][name]["text"] = handler["data"][name]["text"].get<std::string>() + tag;
            scene["items"].push_back(std::move(copy));
        }
    }
    return scene;
}

// Far more instances than one picture of a size viewers take: the pictures go next to the named
// one, are written together with the rest, and replace none of the user's files.
TEST(CheckPicture, ManyInstancesGoIntoSeveralPicturesOfAViewableSize) {
    constexpr int kLargestHeight = 16384;
    TempDir dir;
    writeFile(dir.file("rigs.json"), manyArms(100).dump());
    const ProcessResult drawn =
        runQuellomark({"check", "rigs.json", "--png", "reach.png", "--json", "check.json"}, dir.path());
    EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "wrote check.json\nwrote reach.png\nwrote reach-2.png\nwrote reach-3.png\n");
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"check.json", "reach-2.png", "reach-3.png", "reach.png", "rigs.json"}));
    for (const char* name : {"reach.png", "reach-2.png", "reach-3.png"}) {
        const PictureFacts picture = readPicture(dir.file(name));
        ASSERT_TRUE(picture.read) << name;
        EXPECT_EQ(picture.width, 1200) << name;
        EXPECT_LE(picture.height, kLargestHeight) << name;
        EXPECT_GT(picture.height, kLargestHeight / 2) << name << ": the instances are spread evenly";
    }
    // Run again, it replaces its own pictures.
    EXPECT_EQ(runQuellomark({"check", "rigs.json", "--png", "reach.png"}, dir.path()).exitCode, 0);

    // A file of the user's under a picture's name is kept, and nothing is written.
    writeFile(dir.file("reach-3.png"), "the user's\n");
    std::filesystem::remove(dir.file("reach.png"));
    const ProcessResult kept =
        runQuellomark({"check", "rigs.json", "--png", "reach.png", "--json", "again.json"}, dir.path());
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(kept.out, "");
    EXPECT_EQ(kept.err,
              "quellomark: error: will not replace reach-3.png: nothing in it shows that quellomark wrote it; move it "
              "away or give --png another name\n");
    EXPECT_EQ(readFile(dir.file("reach-3.png")), "the user's\n");
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"check.json", "reach-2.png", "reach-3.png", "rigs.json"}));

    // Standard output takes one picture: one line, before any work.
    for (const char* one : {"-", "/dev/null"}) {
        const ProcessResult refused = runQuellomark({"check", "rigs.json", "--png", one}, dir.path());
        EXPECT_EQ(refused.exitCode, 1) << one;
        EXPECT_EQ(refused.out, "") << one;
        EXPECT_TRUE(refused.err.starts_with("quellomark: error: --png " + std::string(one) +
                                            ": the 100 instances take 3 pictures"))
            << refused.err;
        EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
    }
}

// Titles too long for the picture are shortened, not cut by its edges: the chart's (the root's
// name) and the figure's (the scene file's name).
TEST(CheckPicture, LongTitlesStayWithinThePicture) {
    const struct {
        std::string scene;
        std::string root;
    } cases[] = {
        {"rig.json", "Shoulder" + std::string(300, 'W') + "End"},
        {std::string(200, 'M') + ".json", "Shoulder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene.size());
        Json scene = smallArm();
        for (Json& i : scene["items"]) {
            for (const char* link : {"name", "parent", "owner"})
                if (i.contains(link) && i[link] == "Shoulder") i[link] = c.root;
            if (i.contains("drivers"))
                for (Json& driver : i["drivers"])
                    driver["item"] = c.root;
        }
        scene["selection"] = Json::array({c.root});
        TempDir dir;
        writeFile(dir.file(c.scene), scene.dump());
        const ProcessResult result = runQuellomark({"check", c.scene, "--png", "reach.png"}, dir.path());
        EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
        const PictureFacts picture = readPicture(dir.file("reach.png"));
        ASSERT_TRUE(picture.read);
        EXPECT_FALSE(picture.inkAtSides);
    }
}

const Json* findingOf(const CheckRun& run, const std::string& kind) {
    for (const Json& f : run.document["findings"])
        if (f["kind"] == kind) return &f;
    return nullptr;
}

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180.0; }

// Bones of equal length 1: the upper bone then turns by half the bend, and the controller on the
// root's +Z at 2 cos(bend / 2) gives the bend exactly. Keys at frames 10 to 13 make the bend
// 150, 140.6, 124.3 and 123.74 degrees: changes of 9.4, 16.3 and 0.56 degrees, the 16.3 less than
// four times the mean of its neighbours (4.98).
Json armWithBends(const std::vector<double>& bends) {
    Json scene = smallArm();
    item(scene, "Forearm")["restLength"] = 1.0;
    item(scene, "Hand")["drivers"]["Position.Z"]["offset"] = 1.0;
    Json& motion = item(scene, "HandCtrl")["motion"];
    motion["Position.X"] = linearKeys({{0.0, 0.0}});
    motion["Position.Y"] = linearKeys({{0.0, 0.0}});
    motion["Position.Z"] = Json::array();
    for (std::size_t i = 0; i < bends.size(); ++i)
        motion["Position.Z"].push_back(
            {{"time", (10.0 + i) / 30.0}, {"value", 2.0 * std::cos(radians(bends[i]) / 2.0)}, {"shape", "linear"}});
    return scene;
}

TEST(CheckPops, ABendFasterThanTheLimitIsAPopWhateverItsNeighboursDo) {
    const Json scene = armWithBends({150.0, 140.6, 124.3, 123.74});
    const CheckRun run = check(scene);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.kinds, (std::multiset<std::string>{"pop"})) << run.out;
    const Json& pop = run.document["findings"][0];
    EXPECT_EQ(pop["fromFrame"], 12);
    EXPECT_EQ(pop["rule"], "limit");
    // The keys are single precision.
    EXPECT_NEAR(pop["values"]["change"].get<double>(), radians(16.3), 1e-6);
    EXPECT_NEAR(pop["values"]["before"].get<double>(), radians(9.4), 1e-6);
    EXPECT_NEAR(pop["values"]["after"].get<double>(), radians(0.56), 1e-6);
    EXPECT_NEAR(pop["values"]["limit"].get<double>(), radians(10.0), 1e-12);
    EXPECT_EQ(pop["message"],
              "AngleArm2 changes by 16.300 degrees from the frame before, more than the limit of 10 degrees a frame "
              "(--max-turn); its neighbouring changes are 9.400 degrees and 0.560 degrees");

    // A limit above the change: nothing; one below the 9.4 as well: that frame too.
    EXPECT_EQ(check(scene, {"--max-turn", "16.5"}).exitCode, 0);
    const CheckRun tight = check(scene, {"--max-turn", "9"});
    EXPECT_EQ(tight.kinds, (std::multiset<std::string>{"pop", "pop"})) << tight.out;
    // Both rules: a bend of 40 degrees in a frame of a still limb.
    const CheckRun both = check(armWithBends({150.0, 150.0, 110.0, 110.0}));
    const Json* big = findingOf(both, "pop");
    ASSERT_NE(big, nullptr) << both.out;
    EXPECT_EQ(big->at("rule"), "both");
    EXPECT_NE(big->at("message").get<std::string>().find("more than the limit of 10 degrees a frame (--max-turn) and "
                                                         "more than 4 times the mean of its neighbouring changes"),
              std::string::npos);

    for (const char* bad : {"0", "-3", "181", "nan", "ten"}) {
        TempDir dir;
        writeFile(dir.file("rig.json"), scene.dump());
        const ProcessResult refused = runQuellomark({"check", dir.file("rig.json"), "--max-turn", bad});
        EXPECT_EQ(refused.exitCode, 2) << bad;
        EXPECT_NE(refused.err.find("give a number of degrees above 0 and at most 180"), std::string::npos)
            << refused.err;
    }
}

// The controller still, 1.2 from the root at heading 0.2; the root's own heading 0.5.
Json armWithBlend(const Json& blendKeys) {
    Json scene = smallArm();
    Json& motion = item(scene, "HandCtrl")["motion"];
    motion["Position.X"] = linearKeys({{0.0, 1.2 * std::sin(0.2)}});
    motion["Position.Y"] = linearKeys({{0.0, 0.0}});
    motion["Position.Z"] = linearKeys({{0.0, 1.2 * std::cos(0.2)}});
    item(scene, "Shoulder")["motion"]["Rotation.H"] = linearKeys({{0.0, 0.5}});
    item(scene, "Shoulder")["handlers"][0]["data"][4] = {{"envelope", blendKeys}};
    return scene;
}

TEST(CheckBlend, AJumpOfTheBlendIsReportedAsSuchAndTheBlendedHandIsNoMiss) {
    // Stepped from 0 to 1 at one second: the root turns from its aim to its own heading at once,
    // by 0.5 - 0.2, and the hand goes with it, as the blend means.
    const CheckRun stepped = check(
        armWithBlend(Json::parse(R"([{"time": 0.0, "value": 0.0}, {"time": 1.0, "value": 1.0, "shape": "stepped"}])")));
    ASSERT_EQ(stepped.kinds, (std::multiset<std::string>{"blend-jump"})) << stepped.out;
    const Json& jump = stepped.document["findings"][0];
    EXPECT_EQ(jump["fromFrame"], 30);
    EXPECT_NEAR(jump["values"]["turn"].get<double>(), 0.3, 1e-6);
    EXPECT_EQ(jump["values"]["from"], 0.0);
    EXPECT_EQ(jump["values"]["to"], 1.0);
    EXPECT_TRUE(jump["message"].get<std::string>().starts_with("\"IKFKBlend\" jumps from 0 to 1 from the frame before"))
        << jump["message"];

    // Blended smoothly over the two seconds: clean.
    const CheckRun smooth = check(armWithBlend(linearKeys({{0.0, 0.0}, {2.0, 1.0}})));
    EXPECT_EQ(smooth.exitCode, 0) << smooth.out;

    // Half blended with the middle bone sitting 0.2 short: the hand misses where the blended root
    // aims it by those 0.2, less than its distance from the controller.
    Json faulty = armWithBlend(linearKeys({{0.0, 0.5}}));
    item(faulty, "Forearm")["drivers"]["Position.Z"]["offset"] = 0.8;
    const CheckRun missed = check(faulty);
    EXPECT_EQ(missed.kinds, (std::multiset<std::string>{"driver-offset", "miss"})) << missed.out;
    const Json* miss = findingOf(missed, "miss");
    ASSERT_NE(miss, nullptr);
    EXPECT_NEAR(miss->at("values")["distance"].get<double>(), 0.2, 1e-5);
    EXPECT_EQ(miss->at("values")["blend"], 0.5);
    EXPECT_GT(miss->at("values")["toController"].get<double>(), 0.25);
}

TEST(CheckMiss, NamesItsCause) {
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        std::string cause;
    } cases[] = {
        {"upper bone turned to the side",
         [](Json& s) {
             item(s, "UpperArm")["motion"]["Rotation.H"] = linearKeys({{0.0, kPi / 2.0}});
         },
         "the limb bone \"UpperArm\" does not point along the root's +Z (Rotation.H 90.00 degrees"},
        {"middle bone off the axis",
         [](Json& s) {
             item(s, "Forearm")["motion"]["Position.X"] = linearKeys({{0.0, 0.1}});
         },
         "the limb bone \"Forearm\" does not point along the root's +Z (Position.X 0.1"},
        {"controller below the root", [](Json& s) { item(s, "HandCtrl")["parent"] = "Shoulder"; },
         "the controller \"HandCtrl\" hangs below the root \"Shoulder\", so turning the root moves it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json scene = smallArm();
        c.change(scene);
        const CheckRun run = check(scene);
        const Json* miss = findingOf(run, "miss");
        ASSERT_NE(miss, nullptr) << run.out;
        EXPECT_NE(miss->at("message").get<std::string>().find(c.cause), std::string::npos) << miss->at("message");
    }
}

// Under a parent scaled 2 the solve bends the limb for the controller's world distance, 1.2, in
// the root's units: the hand lands 2.4 from the root, 1.2 beyond the controller.
TEST(CheckMiss, AScaleAboveTheRootGivesItsFactor) {
    Json scene = smallArm();
    Json rig = {{"kind", "object"}, {"name", "Rig"}, {"motion", Json::object()}};
    for (const char* axis : {"Scale.X", "Scale.Y", "Scale.Z"})
        rig["motion"][axis] = linearKeys({{0.0, 2.0}});
    scene["items"].insert(scene["items"].begin(), rig);
    item(scene, "Shoulder")["parent"] = "Rig";
    moveController(scene, {0.0, 0.0, 1.2}, {0.0, 0.0, 1.2});
    const CheckRun run = check(scene);
    ASSERT_EQ(run.kinds, (std::multiset<std::string>{"miss"})) << run.out;
    const Json& miss = run.document["findings"][0];
    EXPECT_NEAR(miss["values"]["distance"].get<double>(), 1.2, 1e-5);
    EXPECT_EQ(miss["values"]["scale"], 2.0);
    EXPECT_NEAR(miss["values"]["factor"].get<double>(), 2.0, 1e-6);
    EXPECT_NE(miss["message"].get<std::string>().find("\"Rig\" is scaled 2: the solve measures the controller's "
                                                      "distance in world units and the rest lengths in the root's, so "
                                                      "the hand lands at 2 times"),
              std::string::npos)
        << miss["message"];
}

// A driver whose item is misspelt: a warning at load, and check names the driver, not the output.
TEST(CheckDrivers, ADriverOfAnItemTheSceneLacksIsNamed) {
    Json scene = smallArm();
    item(scene, "Forearm")["drivers"]["Position.Z"]["item"] = "Shouldr";
    TempDir dir;
    writeFile(dir.file("rig.json"), scene.dump());
    const ProcessResult result = runQuellomark({"check", dir.file("rig.json"), "--json", dir.file("check.json")});
    EXPECT_EQ(result.exitCode, 1);
    const std::string text =
        "\"Forearm\" Position.Z follows the channel \"Quellomark/ZPosArm2\" of \"Shouldr\", an "
        "item the scene does not have, so it follows nothing";
    EXPECT_NE(result.err.find("quellomark: warning: " + dir.file("rig.json") + ": " + text +
                              "; did you mean \"Shoulder\"?\n"),
              std::string::npos)
        << result.err;
    const Json document = Json::parse(readFile(dir.file("check.json")));
    ASSERT_EQ(document["findings"].size(), 1u) << result.out;
    EXPECT_EQ(document["findings"][0]["kind"], "driver-source");
    EXPECT_EQ(document["findings"][0]["message"],
              text + ", where the solver means \"ZPosArm2\" to drive it; did you mean \"Shoulder\"?");
}

// A name of an item the scene lacks is answered with the nearest one it has, where one is near.
TEST(ItemNames, AMisspeltItemNameGetsTheNearestOne) {
    TempDir dir;
    writeFile(dir.file("rig.json"), smallArm().dump());
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"run", "rig.json", "--to", "0", "--track", "Hnd"},
         "the scene has no item named \"Hnd\"; did you mean \"Hand\"?"},
        {{"apply", "rig.json", "--item", "Shouldr"},
         "the scene has no item named \"Shouldr\"; did you mean \"Shoulder\"?"},
        {{"options", "rig.json", "--item", "shoulder"},
         "the scene has no item named \"shoulder\"; did you mean \"Shoulder\"?"},
        {{"apply", "rig.json", "--item", "Zebra"}, "the scene has no item named \"Zebra\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const ProcessResult result = runQuellomark(c.args, dir.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "quellomark: error: " + c.error + "\n");
    }
}

// apply says why an end item or a controller is none, as check does, and what to do about it.
TEST(ApplyCommand, SaysWhyTheEndItemOrTheControllerIsNone) {
    TempDir dir;
    Json noController = smallArm();
    noController["items"][0].erase("handlers");
    item(noController, "HandCtrl")["name"] = "HandControl";
    writeFile(dir.file("no_controller.json"), noController.dump());
    Json noEnd = noController;
    Json items = Json::array();
    for (const Json& i : noEnd["items"])
        if (i["name"] != "Hand") items.push_back(i);
    noEnd["items"] = items;
    writeFile(dir.file("no_end.json"), noEnd.dump());
    const struct {
        const char* scene;
        std::vector<std::string> why;  // parts of the line, in order
        std::string whatToDo;
    } cases[] = {
        {"no_controller.json",
         {"  why           no controller: the controller is the item named \"HandCtrl\"",
          "searched for at and below \"Shoulder\", the top of the selection; no item has that name"},
         "  what to do    name the controller \"HandCtrl\" in the hierarchy searched, or pick it with quellomark "
         "options --item \"Shoulder\" 'pick:Items:NAME' ok\n"},
        {"no_end.json",
         {"  why           no end item: \"Shoulder\" > \"UpperArm\" > \"Forearm\" has no child"},
         "  what to do    give \"Shoulder\" a chain of three bones along first children"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const ProcessResult result = runQuellomark({"apply", c.scene, "--item", "Shoulder"}, dir.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::size_t at = 0;
        for (const std::string& part : c.why) {
            at = result.out.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << "\n" << result.out;
        }
        EXPECT_NE(result.out.find(c.whatToDo), std::string::npos) << result.out;
        const ProcessResult json = runQuellomark({"apply", c.scene, "--item", "Shoulder", "--json", "-"}, dir.path());
        EXPECT_EQ(Json::parse(json.out)["reason"].get<std::string>().substr(0, 3), "no ");
    }
    // The small arm's controller lies outside the root's hierarchy; under one top item with it, it binds
    // and has no reason.
    Json body = smallArm();
    body["items"].push_back({{"kind", "object"}, {"name", "Body"}});
    item(body, "Shoulder")["parent"] = "Body";
    item(body, "HandCtrl")["parent"] = "Body";
    writeFile(dir.file("bound.json"), body.dump());
    const ProcessResult bound = runQuellomark({"apply", "bound.json", "--item", "Shoulder", "--json", "-"}, dir.path());
    EXPECT_TRUE(Json::parse(bound.out)["reason"].is_null());
    EXPECT_EQ(runQuellomark({"apply", "bound.json", "--item", "Shoulder"}, dir.path()).out.find("why"),
              std::string::npos);
}

// A panel label or an item a list does not offer is answered with the action meant, where one is near.
TEST(ItemNames, AMisspeltPanelLabelOrPickedItemGetsTheActionMeant) {
    TempDir dir;
    writeFile(dir.file("rig.json"), smallArm().dump());
    const struct {
        std::string action;
        std::string error;
    } cases[] = {
        {"type:Max Stretch:0.2", "no control labelled \"Max Stretch\"; did you mean \"type:Max Stretch(0-1.0):0.2\"?"},
        {"type:auto stretch(0-1.0):0.2",
         "no control labelled \"auto stretch(0-1.0)\"; did you mean \"type:Auto Stretch(0-1.0):0.2\"?"},
        {"pick:Items:HandCtl",
         "the list of control 1 (\"Items\") offers no item named \"HandCtl\"; did you mean \"pick:Items:HandCtrl\"?"},
        {"pick:items:HandCtl", "no control labelled \"items\"; did you mean \"pick:Items:HandCtrl\"?"},
        {"pick:Bone #1:Hnd",
         "the list of control 6 (\"Bone \") offers no item named \"Hnd\"; did you mean \"pick:Bone #1:Hand\"?"},
        {"pick:Zebra:Hand", "no control labelled \"Zebra\""},
        {"pick:Items:Zebra", "the list of control 1 (\"Items\") offers no item named \"Zebra\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const ProcessResult result =
            runQuellomark({"options", "rig.json", "--item", "Shoulder", c.action, "ok"}, dir.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "quellomark: error: action 1 \"" + c.action + "\" cannot be done: " + c.error + "\n");
    }
}

// Numbers in a report are shown as a rigger reads them: the sum of rest lengths 0.28 and 0.3 is
// 0.58, not the double's 0.5800000000000001; the JSON keeps the bones' own values.
TEST(ReportNumbers, ASumOfRestLengthsIsShownAsARiggerReadsIt) {
    TempDir dir;
    Json scene = smallArm();
    item(scene, "UpperArm")["restLength"] = 0.28;
    item(scene, "Forearm")["restLength"] = 0.3;
    writeFile(dir.file("rig.json"), scene.dump());
    ASSERT_NE(0.28 + 0.3, 0.58);
    const ProcessResult result = runQuellomark({"apply", "rig.json", "--item", "Shoulder"}, dir.path());
    EXPECT_NE(result.out.find("  rest lengths  0.28 (\"UpperArm\") and 0.3 (\"Forearm\"), 0.58 together\n"),
              std::string::npos)
        << result.out;
    const ProcessResult json = runQuellomark({"apply", "rig.json", "--item", "Shoulder", "--json", "-"}, dir.path());
    EXPECT_EQ(Json::parse(json.out)["instance"]["restLengths"], Json::array({0.28, 0.3}));
}

}  // namespace
}  // namespace qm_cli_test
