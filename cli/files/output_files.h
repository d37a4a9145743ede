// Output files that appear only when the whole command has succeeded.
//
// A regular file (or a name not yet taken) is written to a temporary file in its own directory (so
// that the final rename stays on one file system) and renamed over its path by commit(); whatever
// is not committed is removed, also when a signal ends the command. A symbolic link is followed
// and its target written the same way, so the link stays a link. A character device or a FIFO
// (/dev/null, /dev/stdout, a named pipe) is written straight, as it cannot be replaced, and so is
// the file that standard output or error already goes to (/dev/stdout with "> out.log"). Anything
// else (a block device, a socket, a directory) is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/files/output_marks.h"

namespace qm_cli {

// The name that stands for standard output (as an output) and standard input (as an input).
inline constexpr const char* kStandardStream = "-";

class OutputFile {
public:
    // Creates the temporary file at once, so that an unwritable path fails before any work is
    // done. Throws CommandError naming the path. "-" writes straight to standard output.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    // "-", or a name of the file the shell sent standard output to.
    bool toStandardOutput() const { return standardOutput_; }
    // The file the bytes go to: path() with its symbolic links followed.
    const std::string& target() const { return target_; }
    void write(std::string_view bytes);  // throws CommandError
    // All is written: the file's descriptor is given back until the commit. Throws CommandError.
    void finishWriting();
    // Not wanted after all: the temporary file goes now and the commit leaves the path alone.
    void drop() noexcept;
    bool dropped() const { return dropped_; }

private:
    friend class OutputSet;
    // The commit in three steps, so that a set of outputs is put in place together: every file's
    // bytes on the disk and its permissions set (throws CommandError), then each put at path()
    // (throws CommandError), which can be undone until the file's old content is let go.
    void prepareCommit();
    void putInPlace();
    void undoPutInPlace() noexcept;
    void letOldContentGo() noexcept;
    // Closes the descriptor, a temporary file's bytes on the disk first. Throws CommandError.
    void closeDescriptor();
    void discard() noexcept;

    std::string path_;
    std::string target_;
    bool standardOutput_ = false;
    std::string tempPath_;  // empty when written straight
    int tempSlot_ = -1;
    int fd_ = -1;
    bool committed_ = false;
    bool closed_ = false;  // by finishWriting()
    bool dropped_ = false;
    std::uint64_t written_ = 0;  // bytes written so far
    std::uint64_t writebackBegun_ = 0;  // the bytes before this are on their way to the disk
    // How putInPlace() went: the old file now sits at tempPath_ (swapped), the name was free
    // (moved), or the old file was replaced for good (the system cannot swap two names).
    enum class Placed { No, Swapped, Moved, Replaced };
    Placed placed_ = Placed::No;
    unsigned mode_ = 0;  // the permissions the file gets at the commit
    std::optional<std::pair<long long, long long>> owner_;  // user and group of the file written over
};

// The outputs of one command, committed together at its end. No output may be the same file as
// another output or as one of the command's inputs (also through symbolic or hard links): the
// command would replace what it reads.
class OutputSet {
public:
    // An input of the command, named by its role ("scene file") in messages. Throws CommandError
    // when an output added before is that file.
    void addInput(const std::string& role, const std::string& path);
    // Throws CommandError when the path names an input or an output added before, or for a second
    // output to standard output ("-").
    OutputFile& add(const std::string& path);
    // An output whose name the command chose, not the user: it may replace only a file that
    // madeHere knows as one the command wrote; any other is refused (refuseForeignFile, with hint).
    OutputFile& addChosen(const std::string& path, MadeByCommand madeHere, const std::string& hint);
    // Throws CommandError when an output file added before has the name of that output folder.
    void refuseFileNamedAsFolder(const std::string& folder) const;
    // Puts every output in place, or none: what the command printed on standard output is
    // checked, every temporary file is on the disk and closed, and only then are the files put in
    // place, in one step that the cleanup signals wait for. When one cannot be put in place, the
    // ones before it get their old content back. Throws CommandError.
    void commitAll();
    // One of the outputs goes to standard output: the command's report then stays off it.
    bool usesStandardOutput() const;

private:
    struct Input {
        std::string role;
        std::string path;
    };
    // An output's path, the file it leads to, and both with their folders' links followed.
    struct OutputName {
        std::string path;
        std::string target;
        std::filesystem::path fullPath;  // empty when it cannot be told
        std::filesystem::path fullTarget;
        bool exists = false;  // when it was added
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool namesTheSameFile(const OutputName& added) const;
    };
    static OutputName outputName(const std::string& path);

    std::vector<Input> inputs_;
    std::vector<std::unique_ptr<OutputFile>> files_;
    std::vector<OutputName> names_;  // of the outputs that are not standard output
};

// "wrote PATH" on standard error, for an output that is not standard output.
void printWritten(const OutputFile& file);

// An output folder: made at once when missing, in a folder that must be there (the command makes no
// folders above its outputs), and taken away again (when still empty) unless keep() is called.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& path);  // throws CommandError
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    void keep() noexcept;

private:
    void removeCreated() noexcept;

    struct Created {
        std::string path;
        int slot;  // its place among the paths a signal removes
    };
    std::optional<Created> created_;
};

}  // namespace qm_cli
