// Runs that did nothing say so: a warning line for each instance that ended the run without a
// controller or a bound rig, and --strict makes such a run fail. The options panel says when
// nothing changed and when a typed value is not what the scene file will hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::ordered_json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Returns a reference into the scene, so an edit through it changes the scene itself. A missing
// name throws, which stops the case instead of letting it run on an unchanged scene.
Json& itemNamed(Json& scene, const std::string& name) {
    for (Json& item : scene.at("items"))
        if (item.at("name") == name) return item;
    throw std::runtime_error("no item " + name);
}

// The data block of the item's first handler, as a list of values. Values 0 and 1 are the two
// stored names that the cases below overwrite or blank.
Json& shoulderData(Json& scene) { return itemNamed(scene, "Shoulder").at("handlers").at(0).at("data"); }

struct IdleCase {
    const char* name;
    std::function<void(Json&)> change;  // made to the demonstration scene
    // Matched as a substring, so it may start in the middle of the line; only the first case also
    // pins the "quellomark: warning: " prefix.
    const char* warning;  // a part of the warning line
};

const IdleCase kIdleCases[] = {
    {"MistypedControllerName", [](Json& s) { shoulderData(s)[0]["text"] = "HandCtl"; },
     "quellomark: warning: \"Shoulder\": no controller: the stored controller name \"HandCtl\" matched no item"},
    {"DefaultRuleFindsNoController",
     [](Json& s) {
         // The rename takes away the item that the default rule looks for. Both stored names are
         // blanked as well, because a name that matches nothing gives the other warning, the one
         // of the first case.
         itemNamed(s, "HandCtrl")["name"] = "Target";
         shoulderData(s)[0]["text"] = "";
         shoulderData(s)[1]["text"] = "";
     },
     "\"Shoulder\": no controller: the default rule found no item named \"HandCtrl\""},
    {"EmptyDataBlock",
     [](Json& s) {
         // Renamed here too, so that the default rule cannot supply a controller in place of the
         // missing values.
         itemNamed(s, "HandCtrl")["name"] = "Target";
         shoulderData(s) = Json::array();
     },
     "\"Shoulder\": its data block holds 0 values where the handler stores 7 (two names, two floats, three "
     "envelopes)"},
    {"WronglyTypedDataBlock",
     [](Json& s) {
         // Replaces the whole value, so its "text" field is gone. The message counts from 1, so
         // index 0 is reported as value 1.
         shoulderData(s)[0] = {{"float", 1.0}};
     },
     "\"Shoulder\": value 1 of its data block is a float where the handler stores a text"},
    {"BoneWithoutLength", [](Json& s) { itemNamed(s, "UpperArm")["restLength"] = 0.0; },
     "\"Shoulder\": the chain check failed: the limb bone \"UpperArm\" has the rest length 0, shorter than 1e-15"},
    {"ChannelMissing",
     [](Json& s) {
         Json& envelopes = itemNamed(s, "Shoulder").at("groups").at(0).at("envelopes");
         // Erases by position: the case holds only while "Stretch" is the last envelope of the
         // group in the demonstration scene.
         envelopes.erase(envelopes.size() - 1);  // "Stretch"
     },
     "\"Shoulder\": channels missing from its group \"Quellomark\": Stretch"},
    {"ControllerKeysNotNumbers",
     [](Json& s) {
         // The value is the text "NaN", because JSON has no such number and the library would
         // write a real NaN as null.
         itemNamed(s, "HandCtrl")["motion"]["Position.X"] = Json::array({{{"time", 0.0}, {"value", "NaN"}}});
     },
     "\"Shoulder\": it wrote no keys: the controller \"HandCtrl\" has no finite position"},
};

// Found by GoogleTest through argument-dependent lookup, so a failure shows the case's name
// instead of the struct's raw bytes.
void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleRunTest : public testing::TestWithParam<IdleCase> {};

TEST_P(IdleRunTest, WarnsAndFailsUnderStrict) {
    TempDir dir;
    Json scene = Json::parse(readFile(demoScenePath()));
    GetParam().change(scene);
    writeFile(dir.file("scene.json"), scene.dump(2));

    // Without --strict an idle run still succeeds and writes its output; the warning is the only
    // sign of it.
    const ProcessResult run = runQuellomark({"run", "scene.json", "--to", "0.1", "--json", "out.json"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.err, GetParam().warning)) << run.err;
    EXPECT_TRUE(contains(run.err, "wrote out.json")) << run.err;

    // Writes under names of its own, so the folder listing at the end can tell the runs apart:
    // out.json stays from the first, while strict.json and pics must be absent.
    const ProcessResult strict = runQuellomark(
        {"run", "scene.json", "--to", "0.1", "--json", "strict.json", "--strict", "--pictures", "pics"}, dir.path());
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(contains(strict.err, GetParam().warning)) << strict.err;
    EXPECT_TRUE(contains(strict.err, "quellomark: error: 1 of 1 instances did nothing in the run (--strict)\n"))
        << strict.err;
    // Nor is the folder made for its pictures left behind.
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"out.json", "scene.json"}));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, IdleRunTest, testing::ValuesIn(kIdleCases),
                         [](const testing::TestParamInfo<IdleCase>& p) { return std::string(p.param.name); });

TEST(IdleRun, ABoundRigWarnsOfNothing) {
    const ProcessResult run = runQuellomark({"run", demoScenePath(), "--strict", "--json", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(contains(run.err, "warning")) << run.err;
}

// The options command opens the first instance on an item: the hint for a second instance must not
// send the rigger there, where the pick would change the first, bound one.
TEST(IdleRun, TheHintForASecondInstanceLeavesTheFirstAlone) {
    TempDir dir;
    const ProcessResult apply =
        runQuellomark({"apply", demoScenePath(), "--item", "Shoulder", "--save", "two.json"}, dir.path());
    ASSERT_EQ(apply.exitCode, 0) << apply.err;
    const ProcessResult run = runQuellomark({"run", "two.json", "--to", "0.1"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string second;
    // Walks stderr line by line. For a last line without a break, end is npos: substr cuts the
    // oversized count at the end of the text, and the position is set to the size to end the loop.
    for (std::size_t at = 0; at < run.err.size();) {
        const std::size_t end = run.err.find('\n', at);
        const std::string line = run.err.substr(at, end - at);
        if (contains(line, "\"Shoulder#2\": no controller")) second = line;
        at = end == std::string::npos ? run.err.size() : end + 1;
    }
    // Needed before the check for an absent hint, which an empty line would pass.
    ASSERT_FALSE(second.empty()) << run.err;
    EXPECT_FALSE(contains(second, "quellomark options --item")) << second;
    EXPECT_TRUE(contains(second, "quellomark options opens only the first instance on \"Shoulder\"")) << second;
}

struct TypedCase {
    const char* name;
    std::vector<std::string> actions;
    int exitCode;
    const char* message;  // a part of stderr; empty: no warning at all
};

// The number cases turn on what a float gives back: 0.123456789 returns as 0.12345679 and warns,
// whereas 0.1, though inexact in binary, still reads 0.1 and does not. 1e39 exceeds the largest
// float, about 3.4e38, and is an error; 1.5 is merely outside the label's range and exits with 0.
const TypedCase kTypedCases[] = {
    {"ClosedWithoutOk",
     {"type:Max Stretch(0-1.0):0.25"},
     0,
     "quellomark: warning: the panel closed with script ended, not ok: nothing changed (the saved scene holds the "
     "settings as they were)"},
    {"Cancelled", {"type:Max Stretch(0-1.0):0.25", "cancel"}, 0, "closed with cancel, not ok: nothing changed"},
    {"OutsideTheRange",
     {"type:Max Stretch(0-1.0):1.5", "ok"},
     0,
     "quellomark: warning: \"1.5\" typed into \"Max Stretch(0-1.0)\" lies outside the label's range 0 to 1"},
    {"MoreDigitsThanSinglePrecision",
     {"type:Auto Stretch(0-1.0):0.123456789", "ok"},
     0,
     "\"0.123456789\" typed into \"Auto Stretch(0-1.0)\" is kept as 0.12345679 after a save and a load"},
    {"BeyondSinglePrecision",
     {"type:Max Stretch(0-1.0):1e39", "ok"},
     1,
     "quellomark: error: \"1e39\" typed into \"Max Stretch(0-1.0)\" is larger than single precision holds"},
    {"AValueTheFileHolds", {"type:Max Stretch(0-1.0):0.1", "ok"}, 0, ""},
    {"OnlyLookedAt", {}, 0, ""},
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedValueTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedValueTest, SaysWhatTheSceneWillHold) {
    TempDir dir;
    std::vector<std::string> args{"options", demoScenePath(), "--item", "Shoulder"};
    // The actions go in as further arguments in their listed order, so "ok" or "cancel" comes
    // after the typing.
    args.insert(args.end(), GetParam().actions.begin(), GetParam().actions.end());
    args.insert(args.end(), {"--save", "saved.json"});
    const ProcessResult result = runQuellomark(args, dir.path());
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    // An empty message needs its own branch, since every text contains the empty string and the
    // check would prove nothing.
    if (*GetParam().message == '\0') {
        EXPECT_FALSE(contains(result.err, "warning")) << result.err;
    } else {
        EXPECT_TRUE(contains(result.err, GetParam().message)) << result.err;
    }
    // The demonstration scene is read from its own path, so the folder can only gain saved.json.
    // It is written on every exit with 0, even after a cancel, and not after an error.
    EXPECT_EQ(entriesOf(dir.path()).size(), GetParam().exitCode == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cli, TypedValueTest, testing::ValuesIn(kTypedCases),
                         [](const testing::TestParamInfo<TypedCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qm_cli_test
