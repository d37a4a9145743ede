// The user's files survive the command: devices, links, inputs named as outputs, and temporary
// files when a signal ends the command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"

namespace qm_cli_test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool isCharacterDevice(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The names in a folder and its subfolders, links listed as links (entriesOf follows them).
std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.push_back(entry.path().lexically_relative(directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isOneErrorLine(const ProcessResult& r) {
    return r.err.rfind("quellomark: error: ", 0) == 0 && r.err.find('\n') == r.err.size() - 1;
}

const std::vector<std::string> kShortRun{"--from", "0", "--to", "0.1"};

std::vector<std::string> runArgs(std::vector<std::string> args) {
    args.insert(args.begin(), {"run", demoScenePath()});
    args.insert(args.end(), kShortRun.begin(), kShortRun.end());
    return args;
}

TEST(OutputDevices, NullAndFullStayDevices) {
    const ProcessResult toNull = runQuellomark(runArgs({"--json", "/dev/null"}));
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    const ProcessResult toFull = runQuellomark(runArgs({"--json", "/dev/full"}));
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(toFull)) << toFull.err;
    EXPECT_TRUE(contains(toFull.err, "cannot write /dev/full: No space left on device")) << toFull.err;
    EXPECT_TRUE(isCharacterDevice("/dev/null"));
    EXPECT_TRUE(isCharacterDevice("/dev/full"));
}

TEST(OutputDevices, AFifoIsWrittenStraight) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readFile(fifo); });
    const ProcessResult result = runQuellomark(runArgs({"--json", fifo}));
    reader.join();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Json::parse(received).at("format"), "quellomark-run");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

TEST(OutputDevices, ASocketIsRefusedWithOneLine) {
    TempDir dir;
    const std::string path = dir.file("sock");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const ProcessResult result = runQuellomark(runArgs({"--json", path, "--save", dir.file("saved.json")}));
    ::close(fd);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(result)) << result.err;
    EXPECT_TRUE(contains(result.err, "cannot write " + path + ": it is a socket")) << result.err;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"sock"});
}

// /dev/stdout and /dev/stderr lead to the command's own streams: when the shell sends them to a
// file, that file is written through the stream, never replaced, and what it held stays.
TEST(OutputDevices, TheStandardStreamsByNameKeepTheirRedirectedFiles) {
    TempDir dir;
    const std::string scene = demoScenePath();
    const ProcessResult result = runShell(
        "echo kept > out.log && echo kept > err.log && ls -i out.log err.log > inodes.before && "
        "quellomark run '" +
            scene +
            "' --to 0.1 --json /dev/stdout >> out.log && "
            "quellomark run '" +
            scene +
            "' --to 0.1 --csv /dev/stderr 2>> err.log && "
            "ls -i out.log err.log > inodes.after",
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir.file("inodes.before")), readFile(dir.file("inodes.after")));
    const std::string out = readFile(dir.file("out.log"));
    ASSERT_EQ(out.rfind("kept\n", 0), 0u) << out.substr(0, 80);
    EXPECT_EQ(Json::parse(out.substr(5)).at("format"), "quellomark-run");
    const std::string err = readFile(dir.file("err.log"));
    ASSERT_EQ(err.rfind("kept\n", 0), 0u) << err.substr(0, 80);
    EXPECT_TRUE(contains(err, "\n0,0,")) << err;
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"err.log", "inodes.after", "inodes.before", "out.log"}));
}

TEST(OutputLinks, ALinkIsWrittenThroughToItsTarget) {
    TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    writeFile(dir.file("elsewhere/target.json"), "old");
    ::chmod(dir.file("elsewhere/target.json").c_str(), 0640);
    fs::create_symlink("elsewhere/target.json", dir.file("link.json"));
    // A link to a file not made yet makes it.
    fs::create_symlink("elsewhere/new.json", dir.file("dangling.json"));

    const ProcessResult result = runQuellomark(runArgs({"--json", "link.json", "--save", "dangling.json"}), dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.json")));
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.json")));
    EXPECT_EQ(Json::parse(readFile(dir.file("elsewhere/target.json"))).at("format"), "quellomark-run");
    EXPECT_EQ(Json::parse(readFile(dir.file("elsewhere/new.json"))).at("format"), "quellomark-scene");
    EXPECT_EQ(fs::status(dir.file("elsewhere/target.json")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::string> expected{"dangling.json", "elsewhere", "elsewhere/new.json", "elsewhere/target.json",
                                            "link.json"};
    EXPECT_EQ(namesIn(dir.path()), expected);  // no temporary file beside either
}

// A file the user may not write to is not replaced through the rename either: the command fails
// before any work and the file keeps what it held. As root every file is writable, so the
// command then runs as "nobody".
TEST(OutputPermissions, AReadOnlyFileIsRefusedAndKept) {
    const CommandOfAnotherUser quellomark;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    if (const std::string why = quellomark.unavailableIn(dir.path()); !why.empty()) GTEST_SKIP() << why;
    const std::string run = quellomark.command() + " run S.json --to 0.1 ";
    fs::copy_file(demoScenePath(), dir.file("S.json"));
    ::chmod(dir.file("S.json").c_str(), 0644);
    writeFile(dir.file("kept.json"), "kept");
    ::chmod(dir.file("kept.json").c_str(), 0444);
    for (const std::string output : {"--save kept.json --json out.json", "--json out.json --csv kept.json"}) {
        const ProcessResult result = runShell(run + output, dir.path());
        EXPECT_EQ(result.exitCode, 1) << output;
        EXPECT_TRUE(isOneErrorLine(result)) << result.err;
        EXPECT_TRUE(contains(result.err, "cannot write kept.json: Permission denied")) << result.err;
        EXPECT_EQ(readFile(dir.file("kept.json")), "kept");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"S.json", "kept.json"})) << output;
    }
    // A file the user may write to is written over and keeps its permissions, also one that its
    // owner may not read.
    const ProcessResult made = runShell(run + "--save mine.json", dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ::chmod(dir.file("mine.json").c_str(), 0244);
    const ProcessResult again = runShell(run + "--save mine.json", dir.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(fs::status(dir.file("mine.json")).permissions() & fs::perms::all,
              fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ::chmod(dir.file("mine.json").c_str(), 0644);  // the test may run as that owner
    EXPECT_EQ(Json::parse(readFile(dir.file("mine.json"))).at("format"), "quellomark-scene");
}

// Root writing over a rigger's file leaves it the rigger's: owner, group and permissions.
TEST(OutputPermissions, AFileWrittenOverKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user's";
    TempDir dir;
    writeFile(dir.file("theirs.json"), "old");
    ASSERT_EQ(::chown(dir.file("theirs.json").c_str(), 65534, 65534), 0);
    ::chmod(dir.file("theirs.json").c_str(), 0640);
    const ProcessResult result = runQuellomark(runArgs({"--save", "theirs.json"}), dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("theirs.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Json::parse(readFile(dir.file("theirs.json"))).at("format"), "quellomark-scene");
}

// What the user may not read is said so, with the system's reason: a file behind a folder the user
// may not search is not missing, and a plug-in file the user may not read is not empty. As root
// every file is readable, so the command then runs as "nobody".
class InputPermissions : public testing::Test {
protected:
    void SetUp() override {
        ::chmod(dir_.path().c_str(), 0755);
        if (const std::string why = quellomark_.unavailableIn(dir_.path()); !why.empty()) GTEST_SKIP() << why;
        fs::create_directory(dir_.file("closed"));
        for (const std::string folder : {"", "closed/"}) {
            fs::copy_file(demoScenePath(), dir_.file(folder + "S.json"));
            fs::copy_file(QM_PLUGIN_PATH, dir_.file(folder + "q.so"));
            writeFile(dir_.file(folder + "s.txt"), "ok\n");
            for (const char* name : {"S.json", "q.so", "s.txt"})
                ::chmod(dir_.file(folder + name).c_str(), 0644);
        }
        ::chmod(dir_.file("closed").c_str(), 0600);  // its names may be listed, its files not reached
    }
    void TearDown() override { ::chmod(dir_.file("closed").c_str(), 0755); }

    // Empty when the user cannot read the file, else why the test cannot show it.
    std::string readableAnyway(const std::string& name) const {
        if (quellomark_.switchesUser() || ::access(dir_.file(name).c_str(), R_OK) != 0) return {};
        return "this user may read " + name + " whatever its permissions";
    }
    ProcessResult run(const std::string& args) const {
        return runShell(quellomark_.command() + " " + args, dir_.path());
    }

    CommandOfAnotherUser quellomark_;
    TempDir dir_;
};

TEST_F(InputPermissions, AFileInAFolderThatCannotBeSearchedIsNotMissing) {
    if (const std::string why = readableAnyway("closed/S.json"); !why.empty()) GTEST_SKIP() << why;
    const std::pair<std::string, std::string> cases[] = {
        {"run closed/S.json --to 0.1", "cannot read scene file closed/S.json: Permission denied"},
        {"run S.json --to 0.1 --plugin closed/q.so", "cannot read plug-in file closed/q.so: Permission denied"},
        {"options S.json --item Shoulder --script closed/s.txt", "cannot read script closed/s.txt: Permission denied"},
    };
    for (const auto& [args, message] : cases) {
        const ProcessResult result = run(args);
        EXPECT_EQ(result.exitCode, 1) << args;
        EXPECT_TRUE(isOneErrorLine(result)) << result.err;
        EXPECT_TRUE(contains(result.err, message)) << result.err;
    }
}

TEST_F(InputPermissions, APluginFileThatCannotBeReadIsNotEmpty) {
    ::chmod(dir_.file("q.so").c_str(), 0);
    if (const std::string why = readableAnyway("q.so"); !why.empty()) GTEST_SKIP() << why;
    const ProcessResult loaded = run("run S.json --to 0.1 --plugin q.so");
    EXPECT_EQ(loaded.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(loaded)) << loaded.err;
    EXPECT_TRUE(contains(loaded.err, "cannot read plug-in file q.so: Permission denied")) << loaded.err;
    // info asks the loader itself what the file is.
    const ProcessResult info = run("info q.so");
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(info)) << info.err;
    EXPECT_TRUE(contains(info.err,
                         "cannot load plug-in \"q.so\": not a loadable library: it is a file that cannot "
                         "be read (Permission denied)"))
        << info.err;
}

// A file mounted on an output's name (as a container is given a single file) cannot be replaced
// by a rename: the command fails before any work, so that no other output is written either.
TEST(OutputPermissions, AMountedFileIsRefusedBeforeAnyOutputIsWritten) {
    TempDir dir;
    if (runShell("unshare -m true", dir.path()).exitCode != 0)
        GTEST_SKIP() << "no mount namespace of its own for the test";
    fs::copy_file(demoScenePath(), dir.file("S.json"));
    writeFile(dir.file("target.json"), "kept");
    writeFile(dir.file("mounted.json"), "mounted");
    const ProcessResult result = runShell(
        "unshare -m bash -c 'mount --bind mounted.json target.json && "
        "quellomark run S.json --to 0.1 --json out.json --save target.json'",
        dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(isOneErrorLine(result)) << result.err;
    EXPECT_TRUE(contains(result.err, "cannot write target.json: a file is mounted on it")) << result.err;
    EXPECT_EQ(readFile(dir.file("target.json")), "kept");
    EXPECT_EQ(readFile(dir.file("mounted.json")), "mounted");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"S.json", "mounted.json", "target.json"}));
}

// The demonstration arm copied rigs times, each copy's names ending in _k.
Json manyArms(int rigs) {
    const Json demo = Json::parse(readFile(demoScenePath()));
    Json scene = demo;
    scene["items"] = Json::array();
    scene.erase("selection");
    for (int k = 0; k < rigs; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        for (Json item : demo.at("items")) {
            item["name"] = item.at("name").get<std::string>() + suffix;
            for (const char* link : {"parent", "owner"})
                if (item.contains(link)) item[link] = item.at(link).get<std::string>() + suffix;
            if (item.contains("drivers"))
                for (Json& driver : item.at("drivers"))
                    driver["item"] = driver.at("item").get<std::string>() + suffix;
            if (item.contains("handlers"))
                for (Json& handler : item.at("handlers"))
                    for (const int name : {0, 1})
                        handler["data"][name]["text"] = handler["data"][name]["text"].get<std::string>() + suffix;
            scene["items"].push_back(item);
        }
    }
    return scene;
}

// Every rig's three pictures wait for the end of the run to appear: a scene of many rigs must not
// run out of room for them, nor of file descriptors under a low limit.
TEST(ManyOutputs, ThePicturesOfManyRigsUnderALowDescriptorLimit) {
    TempDir dir;
    constexpr int kRigs = 25;
    writeFile(dir.file("arms.json"), manyArms(kRigs).dump());
    const ProcessResult result =
        runShell("ulimit -n 48 && quellomark run arms.json --to 0 --pictures pics --json run.json", dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> pictures = namesIn(dir.file("pics"));
    EXPECT_EQ(pictures.size(), 3u * kRigs);
    for (const std::string& name : pictures)
        EXPECT_TRUE(isPng(dir.file("pics/" + name))) << name;
    EXPECT_TRUE(contains(pictures.back(), "Shoulder_9_stretch_curve.png")) << pictures.back();
    EXPECT_EQ(Json::parse(readFile(dir.file("run.json"))).at("samples").at(0).at("instances").size(),
              std::size_t{kRigs});
}

// An output's name may take all 255 bytes of a folder entry: its temporary file's name must fit
// too (cut within a two-byte character here).
TEST(OutputNames, TheLongestFileNameIsWritten) {
    TempDir dir;
    std::string name(199, 'a');
    for (int k = 0; k < 25; ++k)
        name += "\xc3\xbc";  // ü
    name += "x.json";
    ASSERT_EQ(name.size(), 255u);
    for (int pass = 0; pass < 2; ++pass) {  // made, then written over
        const ProcessResult result = runQuellomark(runArgs({"--save", name}), dir.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Json::parse(readFile(dir.file(name))).at("format"), "quellomark-scene");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
    }
}

// Every output that is one of the command's inputs is refused before any work, the input kept.
struct SameFileCase {
    const char* name;
    std::vector<std::string> args;  // run in the case's directory, which holds S.json, s.txt, q.so
    const char* message;
};

const SameFileCase kSameFileCases[] = {
    {"RunJsonOverTheScene", {"run", "S.json", "--json", "S.json"}, "cannot write S.json: it is the scene file S.json"},
    {"RunSaveOverTheScene", {"run", "S.json", "--save", "./S.json"}, "it is the scene file S.json"},
    {"SaveThroughAHardLink", {"run", "S.json", "--save", "hard.json"}, "cannot write hard.json: it is the scene file"},
    {"SaveThroughASymlink", {"run", "S.json", "--save", "soft.json"}, "cannot write soft.json: it is the scene file"},
    {"SceneThroughASymlink", {"run", "soft.json", "--json", "S.json"}, "it is the scene file soft.json"},
    {"OptionsPictureOverTheScene",
     {"options", "S.json", "--item", "Shoulder", "ok", "--png", "S.json"},
     "it is the scene file"},
    {"OptionsSaveOverTheScript",
     {"options", "S.json", "--item", "Shoulder", "--script", "s.txt", "--save", "s.txt"},
     "cannot write s.txt: it is the script s.txt"},
    {"SaveOverThePlugin", {"run", "S.json", "--plugin", "q.so", "--save", "q.so"}, "it is the plug-in file q.so"},
    {"ApplySaveOverThePlugin",
     {"apply", "S.json", "--item", "Shoulder", "--plugin", "q.so", "--save", "plugin_link"},
     "it is the plug-in file q.so"},
    {"CheckPictureOverTheScene", {"check", "S.json", "--png", "hard.json"}, "it is the scene file S.json"},
    {"CurveOverThePlugin", {"curve", "--plugin", "q.so", "--csv", "q.so"}, "it is the plug-in file q.so"},
    {"ViewOverTheScene", {"view", "S.json", "--out", "hard.json"}, "cannot write hard.json: it is the scene file"},
    {"ViewOverThePlugin",
     {"view", "S.json", "--plugin", "q.so", "--out", "plugin_link"},
     "it is the plug-in file q.so"},
    {"TwoOutputsThroughALink", {"run", "S.json", "--json", "out_link.json", "--save", "out.json"}, "named twice"},
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class SameFileTest : public testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, RefusedAndTheInputKept) {
    TempDir dir;
    fs::copy_file(demoScenePath(), dir.file("S.json"));
    fs::create_hard_link(dir.file("S.json"), dir.file("hard.json"));
    fs::create_symlink("S.json", dir.file("soft.json"));
    writeFile(dir.file("s.txt"), "type:Max Stretch(0-1.0):0.25\nok\n");
    fs::copy_file(QM_PLUGIN_PATH, dir.file("q.so"));
    fs::create_symlink("q.so", dir.file("plugin_link"));
    fs::create_symlink("out.json", dir.file("out_link.json"));
    const std::vector<std::string> before = namesIn(dir.path());
    const std::string scene = readFile(dir.file("S.json"));
    const std::string script = readFile(dir.file("s.txt"));
    const std::string plugin = readFile(dir.file("q.so"));

    const ProcessResult result = runQuellomark(GetParam().args, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(isOneErrorLine(result)) << result.err;
    EXPECT_TRUE(contains(result.err, GetParam().message)) << result.err;
    EXPECT_EQ(readFile(dir.file("S.json")), scene);
    EXPECT_EQ(readFile(dir.file("s.txt")), script);
    EXPECT_EQ(readFile(dir.file("q.so")), plugin);
    EXPECT_EQ(namesIn(dir.path()), before);
}

// A scene read from standard input comes from a file when the shell redirects it: no output may be
// that file, by its name or as /dev/stdin.
TEST(SameFile, TheSceneOnStandardInputIsKept) {
    TempDir dir;
    fs::copy_file(demoScenePath(), dir.file("S.json"));
    const std::string scene = readFile(dir.file("S.json"));
    for (const std::string output : {"--json S.json", "--save ./S.json", "--json /dev/stdin", "--csv soft.json"}) {
        if (!fs::exists(dir.file("soft.json"))) fs::create_symlink("S.json", dir.file("soft.json"));
        const ProcessResult result = runShell("quellomark run - --to 0.1 " + output + " < S.json", dir.path());
        EXPECT_EQ(result.exitCode, 1) << output;
        EXPECT_TRUE(isOneErrorLine(result)) << result.err;
        EXPECT_TRUE(contains(result.err, "it is the file the scene file is read from on standard input")) << result.err;
        EXPECT_EQ(readFile(dir.file("S.json")), scene) << output;
    }
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"S.json", "soft.json"}));
    // Another file is written as ever.
    const ProcessResult other = runShell("quellomark run - --to 0.1 --json out.json < S.json", dir.path());
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(Json::parse(readFile(dir.file("out.json"))).at("format"), "quellomark-run");
}

INSTANTIATE_TEST_SUITE_P(Cli, SameFileTest, testing::ValuesIn(kSameFileCases),
                         [](const testing::TestParamInfo<SameFileCase>& p) { return std::string(p.param.name); });

// A long run, started with its stdout on a pipe; the test reads from readEnd.
struct RunningCommand {
    pid_t pid = -1;
    int readEnd = -1;
};

RunningCommand startQuellomark(const std::vector<std::string>& args, const std::string& directory) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::vector<std::string> argvText{QM_CLI_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The test runner may ignore some of them (nohup, SIGPIPE); the command starts as a shell
        // would start it.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(s, SIG_DFL);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(fds[1], 1);
        ::dup2(null, 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

bool waitForHiddenFile(const std::string& directory, int count) {
    for (int tries = 0; tries < 1000; ++tries) {
        int found = 0;
        for (const auto& entry : fs::directory_iterator(directory))
            found += entry.path().filename().string().rfind(".", 0) == 0 ? 1 : 0;
        if (found >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Nine million times: far longer than the test waits.
const std::vector<std::string> kLongRun{"--from", "0", "--to", "900", "--step", "0.0001"};

class SignalTest : public testing::TestWithParam<int> {};

TEST_P(SignalTest, EndsTheCommandAndTakesItsTemporaryFiles) {
    const int signal = GetParam();
    TempDir dir;
    std::vector<std::string> args{"run", demoScenePath(), "--save", "saved.json"};
    // SIGPIPE comes from the reader going away; the others come with the JSON in a file.
    if (signal == SIGPIPE) {
        args.insert(args.end(), {"--json", "-"});
    } else {
        args.insert(args.end(), {"--json", "out.json"});
    }
    args.insert(args.end(), kLongRun.begin(), kLongRun.end());
    const RunningCommand command = startQuellomark(args, dir.path());
    ASSERT_GT(command.pid, 0);
    const bool started = waitForHiddenFile(dir.path(), signal == SIGPIPE ? 1 : 2);
    if (signal == SIGPIPE) {
        char some[4096];
        EXPECT_GT(::read(command.readEnd, some, sizeof some), 0);
        ::close(command.readEnd);  // as `head` does once it has its lines
    } else {
        ::kill(command.pid, signal);
    }
    int status = 0;
    ::waitpid(command.pid, &status, 0);
    if (signal != SIGPIPE) ::close(command.readEnd);
    EXPECT_TRUE(started) << "the temporary files never appeared";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cli, SignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const testing::TestParamInfo<int>& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace
}  // namespace qm_cli_test
