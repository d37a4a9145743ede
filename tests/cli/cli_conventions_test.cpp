// The command's conventions: usage and help, suggestions, "-" for standard input and output,
// JSON and CSV of what the commands print, tables of any UTF-8 name, escaped control characters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

using Json = nlohmann::json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Built on QM_SOURCE_DIR, not on the working folder, because several tests run the command inside
// a temporary folder and still have to find this scene.
std::string legPath() { return std::string(QM_SOURCE_DIR) + "/examples/leg.json"; }

// Swaps the name in the scene's text, not in parsed JSON, so the item and whatever refers to it by
// that name change together. The quotes belong to the searched text: a longer name that merely
// contains Shoulder stays as it is.
std::string smallArmWithRoot(const std::string& root) {
    std::string scene = readFile(std::string(QM_SOURCE_DIR) + "/tests/cli/rigs/small_arm.json");
    // The 10 characters replaced are the eight letters and both quotes. dump() puts the quotes
    // back and escapes control characters, so the file stays valid JSON. Searching on from at + 1
    // ends the loop even if the new root is again "Shoulder".
    for (std::size_t at = scene.find("\"Shoulder\""); at != std::string::npos; at = scene.find("\"Shoulder\"", at + 1))
        scene.replace(at, 10, Json(root).dump());
    return scene;
}

// A newline at the end adds no empty element, and a last line without one still counts. Empty text
// gives an empty vector, so size() is the number of printed lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Calling the command without arguments counts as asking for help: exit code 0, with the usage on
// standard output, not on standard error.
TEST(Conventions, UsageHelpAndVersion) {
    const ProcessResult bare = runQuellomark({});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_TRUE(contains(bare.out, "Usage: quellomark")) << bare.out;
    // The two spaces before and the one after tie the match to an entry of the command list; "run"
    // inside a longer word or at the start of a line would not pass.
    for (const char* command : {"demo", "run", "apply", "options", "curve", "info", "check", "view", "help"})
        EXPECT_TRUE(contains(bare.out, std::string("  ") + command + " ")) << command;

    const ProcessResult help = runQuellomark({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, bare.out);
    // `help COMMAND` prints what `COMMAND --help` prints.
    const ProcessResult helpRun = runQuellomark({"help", "run"});
    EXPECT_EQ(helpRun.exitCode, 0);
    EXPECT_EQ(helpRun.out, runQuellomark({"run", "--help"}).out);
    EXPECT_TRUE(contains(helpRun.out, "--csv")) << helpRun.out;

    const ProcessResult version = runQuellomark({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix: 0 means
    // found there, npos means anything else.
    EXPECT_EQ(version.out.rfind("quellomark ", 0), 0u) << version.out;
}

TEST(Conventions, SuggestTheNearestName) {
    struct Case {
        std::vector<std::string> args;
        const char* suggestion;
    };
    // One misspelling per row, each in another place: the command, the argument of help, an option
    // of two different commands, and an option without a command. Suggested commands are quoted,
    // suggested options are not.
    const Case cases[] = {
        {{"chek", "x.json"}, "did you mean \"check\"?"},
        {{"help", "aply"}, "did you mean \"apply\"?"},
        {{"run", legPath(), "--jsn", "out.json"}, "did you mean --json"},
        {{"options", legPath(), "--item", "Hip", "--scael", "2"}, "did you mean --scale"},
        {{"--verison"}, "did you mean --version"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = runQuellomark(c.args);
        // 2 is the code for a command line that is refused. A well-formed command that fails at
        // its work, such as naming a missing item, ends with 1 in the tests below.
        EXPECT_EQ(result.exitCode, 2) << c.args[0];
        EXPECT_TRUE(contains(result.err, c.suggestion)) << result.err;
        // The suggestion has to share the single error line; a usage text printed after it would
        // fail here.
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
    }
    // Nothing near: no guess.
    const ProcessResult far = runQuellomark({"run", legPath(), "--zzzzzzzz"});
    EXPECT_EQ(far.exitCode, 2);
    EXPECT_FALSE(contains(far.err, "did you mean")) << far.err;
}

TEST(Conventions, DashIsStandardInputAndOutput) {
    TempDir dir;
    // The scene from standard input gives what the file gives.
    const ProcessResult fromFile = runQuellomark({"run", legPath(), "--to", "0.2", "--json", "-"});
    // Single quotes keep a path with spaces in one piece for the shell. They would not help with a
    // path that itself holds a single quote.
    const ProcessResult fromInput = runShell("quellomark run - --to 0.2 --json - < '" + legPath() + "'", dir.path());
    ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
    // The comparison covers the whole output, so the JSON may hold nothing that depends on how the
    // scene was named or read.
    EXPECT_EQ(fromInput.out, fromFile.out);

    // An output on standard output takes the place of the report; "wrote" lines only for files.
    const ProcessResult saved =
        runQuellomark({"apply", legPath(), "--item", "Hip", "--save", "-", "--json", dir.file("a.json")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(Json::parse(saved.out).at("format"), "quellomark-scene");
    // Equality instead of a search: a warning, or a "wrote" line for the scene sent to standard
    // output, would fail the test too.
    EXPECT_EQ(saved.err, "wrote " + dir.file("a.json") + "\n");

    // A scene written to standard output reads back through standard input.
    const ProcessResult piped =
        runShell("quellomark apply '" + legPath() + "' --item Hip --save - | quellomark check - --json -", dir.path());
    EXPECT_EQ(Json::parse(piped.out).at("instances").size(), 2u) << piped.err;

    const ProcessResult twice = runQuellomark({"run", legPath(), "--json", "-", "--csv", "-"});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(contains(twice.err, "only one output can go to standard output")) << twice.err;
    // Two inputs on "-" end with 1, while the two outputs above end with 2. A script that tells
    // the codes apart depends on this difference.
    const ProcessResult twoInputs = runQuellomark({"options", "-", "--item", "Hip", "--script", "-"});
    EXPECT_EQ(twoInputs.exitCode, 1);
    EXPECT_TRUE(contains(twoInputs.err, "cannot both be read from standard input")) << twoInputs.err;
    // The shell commands above ran in this folder, so a "-" mistaken for a file name would have
    // left a file called "-" here.
    EXPECT_TRUE(entriesOf(dir.path()) == std::vector<std::string>{"a.json"});
}

// A folder of pictures cannot go to standard output: "-" there is refused, not made a folder.
TEST(Conventions, DashIsNoOutputFolder) {
    TempDir dir;
    // The element type is spelled out because the loop cannot deduce a vector from bare nested
    // braces.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", legPath(), "--to", "0.1", "--pictures", "-"},
          std::vector<std::string>{"demo", "--out", "-"}}) {
        const ProcessResult result = runQuellomark(args, dir.path());
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_TRUE(contains(result.err, "a folder cannot be standard output")) << result.err;
        EXPECT_EQ(result.out, "") << args[0];
    }
    EXPECT_TRUE(entriesOf(dir.path()).empty());
    // A folder named "-" is still there for the asking.
    const ProcessResult named = runQuellomark({"run", legPath(), "--to", "0.1", "--pictures", "./-"}, dir.path());
    // Only the exact text "-" is refused. "./-" names the same folder but is an ordinary path, so
    // it gets through.
    EXPECT_EQ(named.exitCode, 0) << named.err;
    // entriesOf lists the folder itself and the files inside it, as paths relative to the
    // temporary folder. The comparison is exact, so an extra picture or another order fails.
    const std::vector<std::string> drawn{"-", "-/Hip_distance.png", "-/Hip_poses.png", "-/Hip_stretch_curve.png"};
    EXPECT_EQ(entriesOf(dir.path()), drawn);
}

// A scene named by a path that is a pipe (the shell's <(...), a named pipe) reads as the file does.
TEST(Conventions, AnInputFromAPipeByName) {
    TempDir dir;
    const ProcessResult fromFile = runQuellomark({"run", legPath(), "--to", "0.2", "--json", "-"});
    // <(...) is a feature of bash and similar shells, not of plain POSIX sh. The path it yields is
    // a pipe, which can be read once and not rewound, so opening the scene twice or seeking in it
    // would fail.
    const ProcessResult substituted =
        runShell("quellomark run <(cat '" + legPath() + "') --to 0.2 --json -", dir.path());
    ASSERT_EQ(substituted.exitCode, 0) << substituted.err;
    EXPECT_EQ(substituted.out, fromFile.out);
    // Opening a named pipe for writing waits until someone reads it. Each cat therefore runs in
    // the background; in the foreground the first would block and quellomark would never start.
    const ProcessResult named =
        runShell("mkfifo scene && (cat '" + legPath() +
                     "' > scene &) && "
                     "printf 'ok\\n' > script.txt && mkfifo script && (cat script.txt > script &) && "
                     "quellomark options scene --item Hip --script script --json -",
                 dir.path());
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(Json::parse(named.out).at("closedBy"), "ok");
}

TEST(Conventions, JsonOfApplyOptionsAndInfo) {
    const ProcessResult apply = runQuellomark({"apply", legPath(), "--item", "Hip", "--not-selected", "--json", "-"});
    ASSERT_EQ(apply.exitCode, 0) << apply.err;
    const Json a = Json::parse(apply.out);
    EXPECT_EQ(a.at("format"), "quellomark-apply");
    EXPECT_EQ(a.at("selected"), false);
    // One instance comes with the example scene and one is added by this apply, which is not
    // saved, so the file keeps its single instance.
    EXPECT_EQ(a.at("instancesOnItem"), 2);
    EXPECT_EQ(a.at("instance").at("chain"), Json::array({"Hip", "Thigh", "Shin", "Foot"}));
    // Plain equality works because both sides are the doubles nearest to 0.45 and 0.42. A length
    // that had passed through a float would come out near 0.449999988 and fail.
    EXPECT_EQ(a.at("instance").at("restLengths"), Json::array({0.45, 0.42}));
    EXPECT_EQ(a.at("instance").at("channelGroup").at("path"), "Hip/Quellomark");

    const ProcessResult options =
        runQuellomark({"options", legPath(), "--item", "Hip", "type:Max Stretch(0-1.0):0.25", "ok", "--json", "-"});
    ASSERT_EQ(options.exitCode, 0) << options.err;
    const Json o = Json::parse(options.out);
    EXPECT_EQ(o.at("closedBy"), "ok");
    EXPECT_EQ(o.at("panel").at("title"), "Quellomark 2.3");
    // 0.25 is a power of two, so the float and the double are the same number here. With 0.1 the
    // cast would matter, since the nearest float differs from the nearest double.
    EXPECT_EQ(o.at("instance").at("maxStretch"), static_cast<double>(0.25f));
    EXPECT_EQ(o.at("instance").at("controller"), "FootCtrl");

    const ProcessResult info = runQuellomark({"info", QM_PLUGIN_PATH, "--json", "-"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const Json i = Json::parse(info.out);
    EXPECT_EQ(i.at("syncWord"), 0x04121994);
    // An ASSERT, because indexing a const JSON array past its end is undefined behaviour, not a
    // test failure.
    ASSERT_EQ(i.at("servers").size(), 2u);
    EXPECT_EQ(i.at("servers")[0].at("name"), "Quellomark");
}

// The CSV holds the numbers of the JSON, exactly.
TEST(Conventions, CsvOfTheRunTable) {
    const ProcessResult csv = runQuellomark({"run", legPath(), "--to", "0.1", "--track", "Foot", "--csv", "-"});
    const ProcessResult json = runQuellomark({"run", legPath(), "--to", "0.1", "--track", "Foot", "--json", "-"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const std::vector<std::string> rows = lines(csv.out);
    // The header and four samples. Each sample has one instance here, which is what lets row r be
    // compared with sample r - 1 below.
    ASSERT_EQ(rows.size(), 5u) << csv.out;
    EXPECT_EQ(rows[0],
              "time,frame,item,index,heading,pitch,bank,AngleArm1,AngleArm2,ZPosArm2,ZPosArm3,Foot.x,Foot.y,Foot.z");
    const Json samples = Json::parse(json.out).at("samples");
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<std::string> cells;
        std::istringstream in(rows[r]);
        // A plain split at commas, enough because no cell here holds a comma or quotes.
        for (std::string cell; std::getline(in, cell, ',');)
            cells.push_back(cell);
        ASSERT_EQ(cells.size(), 14u) << rows[r];
        const Json& sample = samples[r - 1];
        const Json& instance = sample.at("instances")[0];
        // Compared without a tolerance: the CSV must print enough digits for stod to return the
        // very same double. Cells 0, 5, 8 and 13 are time, pitch, AngleArm2 and Foot.z of the
        // header.
        EXPECT_EQ(std::stod(cells[0]), sample.at("time").get<double>());
        EXPECT_EQ(cells[2], "Hip");
        EXPECT_EQ(std::stod(cells[5]), instance.at("rotation").at("pitch").get<double>());
        EXPECT_EQ(std::stod(cells[8]), instance.at("keys").at("AngleArm2").get<double>());
        EXPECT_EQ(std::stod(cells[13]), sample.at("tracked").at("Foot")[2].get<double>());
    }
}

// Two rigs alike but for their roots' names, one of wide characters: their rows line up on a
// terminal, so the wide name's row is longer in bytes by exactly what its characters take beyond
// their columns.
TEST(Conventions, TablesLineUpByDisplayedWidth) {
    TempDir dir;
    // 肩 takes 3 bytes and 2 columns, so two of them are 6 bytes in 4 columns: 2 extra. É is 2
    // bytes in 1 column: 1 extra. A plain e with a combining accent is 3 bytes in 1 column: 2
    // extra. The plain names fill the same columns, 4 or 6.
    for (const auto& [name, extraBytes] :
         {std::pair<std::string, std::size_t>{"肩肩", 2}, {"Épaule", 1}, {"e\xcc\x81paule", 2}}) {
        SCOPED_TRACE(name);
        writeFile(dir.file("wide.json"), smallArmWithRoot(name));
        writeFile(dir.file("plain.json"), smallArmWithRoot(std::string(name == "肩肩" ? "abcd" : "Epaule")));
        const ProcessResult wide = runQuellomark({"run", dir.file("wide.json"), "--to", "0.1"});
        const ProcessResult plain = runQuellomark({"run", dir.file("plain.json"), "--to", "0.1"});
        ASSERT_EQ(wide.exitCode, 0) << wide.err;
        const std::vector<std::string> w = lines(wide.out);
        const std::vector<std::string> p = lines(plain.out);
        ASSERT_EQ(w.size(), p.size());
        EXPECT_EQ(w[0], p[0]);  // the header
        // Holds only while each line after the header shows the root's name exactly once; a
        // summary line without it would need an exception here.
        for (std::size_t r = 1; r < w.size(); ++r)
            EXPECT_EQ(w[r].size(), p[r].size() + extraBytes) << w[r];
    }
}

TEST(Conventions, ControlCharactersInNamesAreShownEscaped) {
    TempDir dir;
    writeFile(dir.file("rig.json"), smallArmWithRoot("Arm\x1b[2J\tX"));
    const std::string root = "Arm\x1b[2J\tX";
    // Every report that names the root: the run's table, the instance's report of apply and
    // options (its channel group's path too), the check's line of how the instance is bound.
    const std::vector<std::vector<std::string>> commands{{"run", dir.file("rig.json"), "--to", "0"},
                                                         {"apply", dir.file("rig.json"), "--item", root},
                                                         {"options", dir.file("rig.json"), "--item", root},
                                                         {"check", dir.file("rig.json"), "--to", "0"}};
    for (const std::vector<std::string>& command : commands) {
        const ProcessResult result = runQuellomark(command);
        // 0 and 1 both pass, as the test is about the text and not the outcome; 2 would mean that
        // the command line was refused and no report was made.
        EXPECT_LE(result.exitCode, 1) << result.err;
        EXPECT_TRUE(contains(result.out, "Arm\\x1b[2J\\x09X")) << command[0] << ": " << result.out;
        // A raw escape byte would let the terminal obey the name: "[2J" after it clears the
        // screen. Both streams are searched, since either may reach a terminal.
        EXPECT_FALSE(contains(result.out + result.err, "\x1b")) << command[0] << ": " << result.out << result.err;
    }
    // This name comes from the command line instead of a file, and is echoed in an error message,
    // so it has to be escaped on that path as well.
    const ProcessResult missing = runQuellomark({"apply", dir.file("rig.json"), "--item", "No\x1b]0;title\x07"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(contains(missing.err, "\"No\\x1b]0;title\\x07\"")) << missing.err;
    EXPECT_FALSE(contains(missing.err, "\x1b")) << missing.err;
}

}  // namespace
}  // namespace qm_cli_test
