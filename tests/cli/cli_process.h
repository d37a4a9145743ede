// Running the quellomark command as a subprocess, and the files around it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qm_cli_test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;  // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs the built quellomark with the arguments in the directory (empty: the current one).
ProcessResult runQuellomark(const std::vector<std::string>& args, const std::string& directory = {});

// Runs a command line with bash in the directory, the built quellomark's folder first on PATH.
ProcessResult runShell(const std::string& command, const std::string& directory);

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The command as a user other than root runs it, for the tests of what such a user may not read or
// write: as root every file is open to it, so the command then runs as "nobody". The build may sit
// in a folder only root can search (a clone in root's home, a folder made by mktemp -d), so that
// user runs a copy of the command and its plug-in file in a fresh folder that everyone may read.
// Tests that use it belong to a suite named *Permissions, which scripts/test.sh also runs from a
// clone in such a folder.
class CommandOfAnotherUser {
public:
    CommandOfAnotherUser();
    // Why the command cannot run so with the folder as its working folder (for GTEST_SKIP), or
    // empty when it can.
    std::string unavailableIn(const std::string& directory) const;
    // The start of a shell command line that runs the command so: "setpriv ... /tmp/.../quellomark"
    // as root, else "quellomark".
    const std::string& command() const { return command_; }
    bool switchesUser() const { return copy_ != nullptr; }

private:
    std::unique_ptr<TempDir> copy_;
    std::string command_;
    std::string unavailable_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// Names of the entries of a directory, sorted, recursively ("sub/file").
std::vector<std::string> entriesOf(const std::string& directory);
bool isPng(const std::string& path);

std::string demoScenePath();

}  // namespace qm_cli_test
