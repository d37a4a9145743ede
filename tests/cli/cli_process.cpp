/*
 * Starts programs as child processes for the tests and hands back how they ended and what they
 * printed. Both public run functions go through runProcess, which sends the child's output to
 * files in a fresh TempDir and reads them once the child has ended. CommandOfAnotherUser prepares
 * its copy of the command when constructed as root; a test then asks unavailableIn about its
 * folder before relying on command(). The remaining helpers read, write and list the files that
 * tests compare.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm_cli_test {

namespace fs = std::filesystem;

namespace {

// Runs argv[0] with the arguments, standard input empty, in the directory (empty: the current one).
ProcessResult runProcess(std::vector<std::string> argvText, const std::string& directory,
                         const std::string& pathPrefix = {}) {
    // Files rather than pipes take the output, so a child that prints a lot cannot block while the
    // parent only waits. The folder goes away on return, after both files have been read.
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    std::vector<char*> argv;
    // These pointers reach into argvText's own strings, so it must not change before execv; the
    // null added after them ends the list, as execv requires.
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path;
    if (!pathPrefix.empty()) {
        const char* inherited = std::getenv("PATH");
        path = pathPrefix + ":" + (inherited ? inherited : "/usr/bin:/bin");
    }

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child leaves only through execv or _exit, which skips the test program's exit handlers
    // and the flushing of its copied stdio buffers. A test sees 126 when the setup failed and 127
    // when the program could not be started.
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // This comes after the opens above, so relative capture paths still resolve from the
        // test's own directory. A relative argv[0] would resolve from the new one.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
        if (!path.empty()) ::setenv("PATH", path.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A wait interrupted by a signal returns -1 and is repeated, so status is read only once the
    // child has ended.
    while (::waitpid(pid, &status, 0) < 0) {}
    ProcessResult result;
    // An exit with 3 gives exitCode 3 and signal 0; a child killed by signal 9 gives -1 and 9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// The plug-in file's name, under which the command looks for it in its own folder.
std::string pluginFileName() { return fs::path(QM_PLUGIN_PATH).filename().string(); }

}  // namespace

ProcessResult runQuellomark(const std::vector<std::string>& args, const std::string& directory) {
    std::vector<std::string> argvText{QM_CLI_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    return runProcess(std::move(argvText), directory);
}

// The prefix goes in front of the inherited PATH, so a bare "quellomark" in the command line finds
// the built one before any installed one.
ProcessResult runShell(const std::string& command, const std::string& directory) {
    return runProcess({"/bin/bash", "-c", command}, directory, fs::path(QM_CLI_PATH).parent_path().string());
}

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, hence the writable string, and creates the folder
    // open to its owner only.
    std::string pattern = (fs::temp_directory_path() / "qm_cli_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

CommandOfAnotherUser::CommandOfAnotherUser() : command_("quellomark") {
    // For a user other than root copy_ stays null, which is what switchesUser reports, and the
    // plain command name is kept.
    if (::geteuid() != 0) return;
    copy_ = std::make_unique<TempDir>();
    const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    command_ = asNobody + copy_->file("quellomark");
    if (::access("/usr/bin/setpriv", X_OK) != 0) {
        unavailable_ = "setpriv is needed to run as another user";
        return;
    }
    std::error_code ec;
    // Each step runs only if the one before succeeded, so ec holds the first failure for the
    // message. The 0755 is needed because TempDir's folder starts out closed to other users.
    fs::copy_file(QM_CLI_PATH, copy_->file("quellomark"), ec);
    if (!ec) fs::copy_file(QM_PLUGIN_PATH, copy_->file(pluginFileName()), ec);
    if (!ec) fs::permissions(copy_->path(), fs::perms(0755), ec);
    if (ec) unavailable_ = "cannot copy the command for another user into " + copy_->path() + ": " + ec.message();
}

// Tries the real thing: as nobody, enter the directory and run info on the copied plug-in file.
// The "sh" after the script is $0, so the paths arrive as $1 to $3 and need no quoting of their
// own. The probe starts in "/", as a failed chdir there would hide the reason.
std::string CommandOfAnotherUser::unavailableIn(const std::string& directory) const {
    if (!unavailable_.empty() || !copy_) return unavailable_;
    // The shell runs as that user already: what it cannot reach, neither can the command.
    const ProcessResult probe = runProcess({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                            "/bin/sh", "-c", "cd \"$1\" && \"$2\" info \"$3\" >/dev/null", "sh",
                                            directory, copy_->file("quellomark"), copy_->file(pluginFileName())},
                                           "/");
    if (probe.exitCode == 0) return {};
    std::string why = probe.err;
    while (!why.empty() && why.back() == '\n')
        why.pop_back();
    return "\"nobody\" cannot run the command copied into " + copy_->path() + " in " + directory +
           " (the temporary folder must be open to every user): " + why;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.push_back(fs::relative(entry.path(), directory).string());
    // Directory iteration has no fixed order; sorting lets a test compare two listings with ==.
    std::sort(names.begin(), names.end());
    return names;
}

bool isPng(const std::string& path) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    const std::string bytes = readFile(path);
    // The size check also turns away a missing file, which reads as empty, and a file that holds
    // little more than the signature.
    return bytes.size() > 100 && bytes.compare(0, signature.size(), signature) == 0;
}

std::string demoScenePath() { return std::string(QM_SOURCE_DIR) + "/examples/demo_arm.json"; }

}  // namespace qm_cli_test
