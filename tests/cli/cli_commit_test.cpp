// A command's outputs are committed together or not at all: a failure at any one of them, a
// signal, a report that cannot reach standard output or a plug-in that crashes while it starts
// leaves every file of the user's as it was, and no temporary file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool isOneErrorLine(const std::string& err) {
    return err.rfind("quellomark: error: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

// Every name in the folder, hidden ones (temporary files) included.
std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.push_back(entry.path().lexically_relative(directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The three outputs of one run, each named as the user's file it would replace.
const std::vector<std::string> kOutputs{"a.json", "b.csv", "c.json"};

std::string runWithThreeOutputs(const std::string& environment) {
    return environment +
           " LD_PRELOAD=" QM_FAILING_IO_PATH " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 quellomark run " +
           demoScenePath() + " --to 0.2 --json a.json --csv b.csv --save c.json";
}

struct InjectedFailure {
    const char* name;
    const char* environment;
    const char* failingOutput;
    bool outputsExisted;
};

// Each output fails in turn where a disk fails (at its fsync) or where its name cannot be taken
// (at its rename), also after the outputs before it were put in place.
const InjectedFailure kInjectedFailures[] = {
    {"FirstOutputsSync", "QM_FAIL_FSYNC=a.json", "a.json", true},
    {"SecondOutputsSync", "QM_FAIL_FSYNC=b.csv", "b.csv", true},
    {"LastOutputsSync", "QM_FAIL_FSYNC=c.json", "c.json", true},
    {"FirstOutputsRename", "QM_FAIL_RENAME=a.json", "a.json", true},
    {"SecondOutputsRename", "QM_FAIL_RENAME=b.csv", "b.csv", true},
    {"LastOutputsRename", "QM_FAIL_RENAME=c.json", "c.json", true},
    {"LastNewOutputsRename", "QM_FAIL_RENAME=c.json", "c.json", false},
};

class InjectedFailureTest : public testing::TestWithParam<InjectedFailure> {};

TEST_P(InjectedFailureTest, ReplacesNoneOfTheOutputs) {
    const InjectedFailure& c = GetParam();
    TempDir dir;
    if (c.outputsExisted) {
        for (const std::string& name : kOutputs)
            writeFile(dir.file(name), "the user's " + name + "\n");
    }
    const std::vector<std::string> before = namesIn(dir.path());
    const ProcessResult result = runShell(runWithThreeOutputs(c.environment), dir.path());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(isOneErrorLine(result.err)) << result.err;
    EXPECT_TRUE(contains(result.err, std::string("cannot write ") + c.failingOutput)) << result.err;
    EXPECT_EQ(namesIn(dir.path()), before);
    for (const std::string& name : before)
        EXPECT_EQ(readFile(dir.file(name)), "the user's " + name + "\n") << name;
}

INSTANTIATE_TEST_SUITE_P(Cli, InjectedFailureTest, testing::ValuesIn(kInjectedFailures),
                         [](const testing::TestParamInfo<InjectedFailure>& p) { return std::string(p.param.name); });

TEST(CommittedTogether, WithoutAFailureEveryOutputIsReplaced) {
    TempDir dir;
    for (const std::string& name : kOutputs)
        writeFile(dir.file(name), "the user's " + name + "\n");
    const ProcessResult result = runShell(runWithThreeOutputs(""), dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(namesIn(dir.path()), kOutputs);
    EXPECT_TRUE(contains(readFile(dir.file("a.json")), "\"quellomark-run\""));
    EXPECT_TRUE(contains(readFile(dir.file("b.csv")), "AngleArm1"));
    EXPECT_TRUE(contains(readFile(dir.file("c.json")), "\"Shoulder\""));
}

// A scene of some 18 MB, whose writing to the disk is begun piece by piece while the command
// still writes it: in the file that replaces the user's it is the same, byte for byte, as on
// standard output, where it goes straight.
TEST(CommittedTogether, ALargeSaveIsWholeInTheFileItReplaces) {
    TempDir dir;
    writeFile(dir.file("saved.json"), "the user's saved.json\n");
    const std::vector<std::string> run{"run", demoScenePath(), "--frames", "0:99999", "--csv", "/dev/null", "--save"};
    std::vector<std::string> toFile = run;
    toFile.push_back("saved.json");
    std::vector<std::string> toOutput = run;
    toOutput.push_back("-");
    const ProcessResult file = runQuellomark(toFile, dir.path());
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const ProcessResult streamed = runQuellomark(toOutput, dir.path());
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    const std::string saved = readFile(dir.file("saved.json"));
    EXPECT_GT(saved.size(), std::size_t{16} << 20);
    EXPECT_TRUE(saved == streamed.out) << saved.size() << " bytes in the file, " << streamed.out.size() << " streamed";
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"saved.json"});
}

// A folder made under an output's name while the command works is left alone, and the other
// outputs with it.
TEST(CommittedTogether, AFolderMadeUnderAnOutputsNameKeepsEveryOutput) {
    TempDir dir;
    for (const std::string& name : kOutputs)
        writeFile(dir.file(name), "the user's " + name + "\n");
    // The scene comes through a pipe once the folder is there: the command waits for it with its
    // temporary files made.
    const std::string script =
        "{ until ls -A | grep -q '^\\.c\\.json\\.tmp-'; do sleep 0.01; done\n"
        "  rm c.json && mkdir c.json && touch c.json/kept && cat " +
        demoScenePath() +
        "; } | quellomark run - --to 0.2 --json a.json --csv b.csv --save c.json\n"
        "echo $?";
    const ProcessResult result = runShell(script, dir.path());
    EXPECT_EQ(result.out, "1\n") << result.err;
    EXPECT_TRUE(contains(result.err, "cannot write c.json: it is a directory")) << result.err;
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.json", "b.csv", "c.json", "c.json/kept"}));
    EXPECT_EQ(readFile(dir.file("a.json")), "the user's a.json\n");
    EXPECT_EQ(readFile(dir.file("b.csv")), "the user's b.csv\n");
}

// `timeout` sends its signal to the command and then to the command's group: two close together.
// The second must wait for the clean-up that the first started.
TEST(CommittedTogether, TwoSignalsCloseTogetherLeaveNoTemporaryFile) {
    TempDir dir;
    const std::string script =
        "for round in $(seq 20); do\n"
        "  quellomark run " +
        demoScenePath() +
        " --from 0 --to 900 --step 0.0001 --json o.json --save s.json 2>/dev/null & p=$!\n"
        "  until [ \"$(ls -A | wc -l)\" -ge 2 ]; do sleep 0.005; done\n"
        "  kill -TERM $p; kill -TERM $p; wait $p; echo -n \"$? \"\n"
        "  ls -A\n"
        "done";
    const ProcessResult result = runShell(script, dir.path());
    std::string expected;
    for (int round = 0; round < 20; ++round)
        expected += "143 ";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

// Every command that prints fails when what it printed cannot be written, as a failed output
// file does, and replaces nothing.
TEST(StandardOutput, AFullDiskFailsEveryCommandThatPrints) {
    TempDir dir;
    const std::string scene = demoScenePath();
    const std::vector<std::string> commands{
        "run " + scene + " --to 0.2",
        "run " + scene + " --to 0.2 --save kept.json",
        "check " + scene,
        "apply " + scene + " --item Shoulder --save kept.json",
        std::string("info ") + QM_PLUGIN_PATH,
        "help",
        "help run",
        "--version",
        "",
        "demo --out demo",
        "curve --csv kept.json",
    };
    writeFile(dir.file("kept.json"), "the user's\n");
    for (const std::string& command : commands) {
        const ProcessResult result = runShell("quellomark " + command + " > /dev/full", dir.path());
        EXPECT_EQ(result.exitCode, 1) << command;
        EXPECT_TRUE(contains(result.err, "quellomark: error: cannot write standard output: ")) << command << result.err;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"kept.json"}) << command;
        EXPECT_EQ(readFile(dir.file("kept.json")), "the user's\n") << command;
    }
}

// A plug-in file that crashes while it is loaded, started or activated does so before the command
// has made any output's temporary file; one that ends the process quietly leaves nothing either.
TEST(CrashingPlugin, LeavesNoTemporaryFileAndEveryOutputAsItWas) {
    std::vector<std::string> plugins = split(QM_CRASHING_PLUGIN_PATHS, '|');
    plugins.push_back(QM_EXITING_PLUGIN_PATH);
    const std::vector<std::string> commands{
        "run " + demoScenePath() + " --to 0.2 --json a.json --save c.json",
        "check " + demoScenePath() + " --json a.json",
        "view " + demoScenePath() + " --out a.json",
        "demo --out out",
        "curve --csv a.json",
    };
    for (const std::string& plugin : plugins) {
        for (const std::string& command : commands) {
            TempDir dir;
            writeFile(dir.file("a.json"), "the user's\n");
            const ProcessResult result = runQuellomark(split(command + " --plugin " + plugin, ' '), dir.path());
            const bool exits = plugin == QM_EXITING_PLUGIN_PATH;
            EXPECT_EQ(result.signal, exits ? 0 : SIGSEGV) << command << " with " << plugin;
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.json"}) << command << " with " << plugin;
            EXPECT_EQ(readFile(dir.file("a.json")), "the user's\n");
            if (!exits) {
                EXPECT_TRUE(contains(result.err, "quellomark: error: the plug-in file " + plugin + " crashed"))
                    << result.err;
            }
        }
    }
}

// The command would write into the pipe it reads its scene from, and wait for itself for ever.
TEST(HostileInput, AnOutputIntoTheInputsPipeIsRefused) {
    TempDir dir;
    const ProcessResult result =
        runShell("cat " + demoScenePath() + " | timeout 20 quellomark run - --to 0.1 --json /dev/stdin", dir.path());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(isOneErrorLine(result.err)) << result.err;
    EXPECT_TRUE(contains(result.err, "cannot write /dev/stdin: it is the pipe the scene file is read from"))
        << result.err;
}

// A path's newline, escape and bell stay inside the one error line, as an item name's do.
TEST(HostileInput, ControlCharactersOfAPathAreEscapedInErrorLines) {
    TempDir dir;
    const ProcessResult result =
        runQuellomark({"run", "missing\n\x1b[2J\a.json", "--json", "out\x1b]0;title\a.json"}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(result.err)) << result.err;
    EXPECT_TRUE(contains(result.err, "missing\\x0a\\x1b[2J\\x07.json")) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.err.find('\a'), std::string::npos);
}

// A link to a folder not made yet is followed, as a link to an output file is; one whose folder
// is missing as well is refused with what is wrong, not the system's "File exists".
TEST(HostileInput, PicturesIntoALinkThatLeadsNowhere) {
    TempDir dir;
    fs::create_symlink("made", dir.file("pictures"));
    fs::create_symlink("missing/made", dir.file("lost"));
    const ProcessResult made =
        runQuellomark({"run", demoScenePath(), "--to", "0.1", "--pictures", "pictures"}, dir.path());
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("pictures")));
    EXPECT_TRUE(isPng(dir.file("made/Shoulder_poses.png")));
    const ProcessResult lost = runQuellomark({"run", demoScenePath(), "--to", "0.1", "--pictures", "lost"}, dir.path());
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(lost.err)) << lost.err;
    EXPECT_TRUE(contains(lost.err,
                         "lost as the output folder: it is a symbolic link to missing/made, and the folder "
                         "missing does not exist"))
        << lost.err;
}

}  // namespace
}  // namespace qm_cli_test
