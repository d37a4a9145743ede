#include "cli/files/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "cli/text/command_error.h"
#include "cli/text/name_text.h"
#include "cli/files/native_system.h"
#include "cli/files/standard_streams.h"
#include "cli/files/temporary_paths.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

namespace fs = std::filesystem;

std::string systemReason() { return std::strerror(errno); }

#ifndef _WIN32
// The permissions a newly created file would get: mkstemp gives 0600 whatever the umask says.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}
#endif

// The temporary file's bytes reach the disk before it takes the output's place, so that after a
// crash the name holds the old file or the whole new one, not an empty or partly written file.
// A write the system could not complete after all (a full disk, an I/O error) shows up here.
bool flushToDisk(int fd) {
#ifdef _WIN32
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// The system is asked to begin writing a temporary file's bytes to the disk each time this many
// more have been written, so that the disk works while the command does: the fsync before the
// commit then waits only for the last of them, not for the whole file (a scene of 341 MB spent
// 0.37 s there).
constexpr std::uint64_t kWritebackStepBytes = std::uint64_t{8} << 20;

// Begins the writing to the disk of the bytes from `from` to `to` without waiting for it; where the
// system has no such call the fsync does it all. A failure shows at the fsync, as a write's would.
void beginWriteback(int fd, std::uint64_t from, std::uint64_t to) {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    (void)::sync_file_range(fd, static_cast<off64_t>(from), static_cast<off64_t>(to - from), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)from;
    (void)to;
#endif
}

// Puts the finished temporary file in the place of the output, replacing a file of that name.
bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // The C library's rename refuses to replace a file on Windows; write-through returns only
    // once the move is on the disk.
    return ::MoveFileExW(standin::nativePath(from).c_str(), standin::nativePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

#ifndef _WIN32
enum class SwapResult { Swapped, Missing, Unsupported, Failed };

// Swaps the files of two names in one step, so that the output's old content stays at hand (under
// the temporary name) until every output of the command is in place.
SwapResult swapNames(const std::string& a, const std::string& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return SwapResult::Swapped;
    if (errno == ENOENT) return SwapResult::Missing;
    // File systems without the swap (and kernels before it) put the file in place as a rename does.
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return SwapResult::Unsupported;
    return SwapResult::Failed;
#else
    (void)a;
    (void)b;
    return SwapResult::Unsupported;
#endif
}
#endif

// The renames are on the disk once their folders are. The files are in place already, so a folder
// that cannot be synced (some file systems refuse) changes nothing the user sees.
void syncFolders(const std::vector<std::string>& targets) {
#ifdef _WIN32
    (void)targets;  // MOVEFILE_WRITE_THROUGH has done it
#else
    std::vector<fs::path> synced;
    for (const std::string& target : targets) {
        const fs::path folder = fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
        if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
        synced.push_back(folder);
        if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    }
#endif
}

#ifdef _WIN32
std::string replaceReason() {
    return "the file cannot be replaced (Windows error " + std::to_string(::GetLastError()) + ")";
}
#else
std::string replaceReason() { return systemReason(); }
#endif

// The path with its folders' symbolic links followed, also for a file not made yet, so that
// "o.json", "./o.json" and a path through a link to its folder come out alike; empty when that
// cannot be told.
fs::path fullPath(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(standin::nativePath(path), ec), ec);
    return ec ? fs::path() : full;
}

// Whether an output would write over an input: the same file (device and inode, or the file's
// identity on Windows), which covers symbolic and hard links. An output that does not exist yet
// is no input.
bool sameExistingFile(const std::string& input, const std::string& output) {
    std::error_code ec;
    return fs::equivalent(standin::nativePath(input), standin::nativePath(output), ec) && !ec;
}

// Whether the output would write over the file that standard input reads, or into the pipe it
// reads from: a scene given as "-" with "< S.json" is that file, and with "cat S.json |" the
// command would feed its own input (/dev/stdin names both).
bool isStandardInputFile(const std::string& output) {
#ifdef _WIN32
    (void)output;
    return false;  // no inode numbers to compare
#else
    struct stat input {};
    struct stat named {};
    return ::fstat(0, &input) == 0 && (S_ISREG(input.st_mode) || S_ISFIFO(input.st_mode)) &&
           ::stat(output.c_str(), &named) == 0 && named.st_dev == input.st_dev && named.st_ino == input.st_ino;
#endif
}

// "cannot write PATH: it is the file (or pipe) the scene file is read from on standard input".
std::string standardInputRefusal(const std::string& output, const std::string& role) {
#ifdef _WIN32
    const bool pipe = false;
#else
    struct stat input {};
    const bool pipe = ::fstat(0, &input) == 0 && S_ISFIFO(input.st_mode);
#endif
    return "cannot write " + output + ": it is the " + (pipe ? "pipe" : "file") + " the " + role +
           " is read from on standard input";
}

// The output's name as the start of its temporary file's, cut (at a whole UTF-8 character) so that
// the temporary name stays within the 255 bytes a folder entry may have when the output's own
// name takes nearly all of them.
std::string temporaryStem(const std::string& name) {
    constexpr std::size_t kLongestStem = 200;
    if (name.size() <= kLongestStem) return name;
    std::size_t end = kLongestStem;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80)
        --end;
    return name.substr(0, end);
}

enum class Destination { Replaced, Streamed };

#ifndef _WIN32
// The standard stream (1 or 2) whose file the path names when the shell has sent that stream to a
// regular file (/dev/stdout with "> out.log", or the log's own name), otherwise -1.
int standardStreamNamed(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
    for (const int stream : {1, 2}) {
        struct stat open {};
        if (::fstat(stream, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino) return stream;
    }
    return -1;
}
#endif

#ifdef __linux__
// A mount point's path as the kernel lists it: blanks, tabs, newlines and backslashes as \NNN.
std::string unescapedMountPath(const std::string& text) {
    std::string path;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string digits = text.substr(at + 1, 3);
        if (text[at] == '\\' && digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
            path += static_cast<char>(std::stoi(digits, nullptr, 8));
            at += 3;
        } else {
            path += text[at];
        }
    }
    return path;
}

// Whether a file is mounted on the path (a bind mount, as a container is given a single file),
// which a rename cannot replace.
bool isMountPoint(const std::string& realPath) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string mountPoint;
        for (int field = 0; field < 5; ++field)
            fields >> mountPoint;  // the fifth field
        if (fields && unescapedMountPath(mountPoint) == realPath) return true;
    }
    return false;
}
#elif !defined(_WIN32)
bool isMountPoint(const std::string&) { return false; }
#endif

#ifndef _WIN32
// Follows the symbolic links of a path that leads nowhere (a link to a file not made yet) to the
// name that is missing.
std::string missingTarget(const std::string& path, const std::function<void(const std::string&)>& refuse) {
    std::string target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) return target;
            refuse(systemReason());
        }
        if (!S_ISLNK(st.st_mode)) refuse("its symbolic links lead nowhere that can be written");
        if (hops >= 40) refuse("too many levels of symbolic links");
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0) refuse(systemReason());
        if (static_cast<std::size_t>(length) >= sizeof link) refuse("its symbolic link is too long");
        const fs::path linked(std::string(link, static_cast<std::size_t>(length)));
        target = linked.is_absolute() ? linked.string() : (fs::path(target).parent_path() / linked).string();
    }
}

// What the path leads to once its symbolic links are followed. Fills target with the file to
// replace and, when that exists, existing with its status.
Destination resolveDestination(const std::string& path, std::string& target, struct stat& existing, bool& exists) {
    const auto refuse = [&](const std::string& reason) { throw CommandError("cannot write " + path + ": " + reason); };
    target = path;
    exists = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) refuse(systemReason());
        target = missingTarget(path, refuse);
        return Destination::Replaced;
    }
    // /dev/stdout and the like lead through links that name no file: open() follows them.
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return Destination::Streamed;
    if (S_ISDIR(st.st_mode)) refuse("it is a directory");
    if (S_ISBLK(st.st_mode)) refuse("it is a block device; outputs are files, character devices or FIFOs");
    if (S_ISSOCK(st.st_mode)) refuse("it is a socket; outputs are files, character devices or FIFOs");
    if (!S_ISREG(st.st_mode)) refuse("it is neither a file, a character device nor a FIFO");
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) refuse(systemReason());
    struct stat resolved {};
    // A link that names the file only in passing (a descriptor of a deleted file) cannot be
    // replaced by name.
    if (::stat(real, &resolved) != 0 || resolved.st_dev != st.st_dev || resolved.st_ino != st.st_ino)
        refuse("its links lead to no file that can be replaced by name");
    if (isMountPoint(real))
        refuse(
            "a file is mounted on it, and a mounted file cannot be replaced; outputs are written to a "
            "temporary file and renamed over their name");
    target = real;
    existing = st;
    exists = true;
    return Destination::Replaced;
}
#else
// Windows: no symbolic links are followed by hand; a device (NUL, CON) is written straight.
Destination resolveDestination(const std::string& path, std::string& target, struct stat& existing, bool& exists) {
    target = path;
    exists = false;
    struct stat st {};
    if (statPath(path, st) != 0) {
        if (errno == ENOENT) return Destination::Replaced;
        throw CommandError("cannot write " + path + ": " + systemReason());
    }
    if ((st.st_mode & S_IFMT) == S_IFCHR) return Destination::Streamed;
    if ((st.st_mode & S_IFMT) == S_IFDIR) throw CommandError("cannot write " + path + ": it is a directory");
    existing = st;
    exists = true;
    return Destination::Replaced;
}
#endif

// The highest of the folders of the path that are missing, below one that is there; empty when the
// folder is there (or cannot be told about).
std::string topMissingFolder(const fs::path& folder) {
    std::error_code ec;
    std::string missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) break;
        missing = p.string();
        if (p == p.parent_path()) break;
    }
    return missing;
}

// One message for an output file and an output folder whose folder is missing.
std::string missingFolderMessage(const std::string& output, const std::string& missing) {
    return "cannot write " + output + ": the folder " + missing +
           " does not exist (the command makes no folders above its outputs)";
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw CommandError("an output path is empty");
    if (path_ == kStandardStream) {
        standardOutput_ = true;
        // What the command printed before goes out first.
        std::fflush(stdout);
        target_ = path_;
        fd_ = ::dup(1);
        if (fd_ < 0) throw CommandError("cannot write to standard output: " + systemReason());
        return;
    }
#ifndef _WIN32
    // That file is open already as the command's own stream, perhaps for appending: the bytes go
    // through the stream, as replacing the file by name would drop what it held and leave the
    // shell's redirection writing to a file that is gone.
    if (const int stream = standardStreamNamed(path_); stream >= 0) {
        std::fflush(stream == 1 ? stdout : stderr);
        target_ = path_;
        standardOutput_ = stream == 1;
        fd_ = ::dup(stream);
        if (fd_ < 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
        return;
    }
#endif
    const fs::path named = standin::nativePath(path_);
    if (const std::string missing = topMissingFolder(named.has_parent_path() ? named.parent_path() : fs::path("."));
        !missing.empty())
        throw CommandError(missingFolderMessage(path_, missing));
    struct stat existing {};
    bool exists = false;
    if (resolveDestination(path_, target_, existing, exists) == Destination::Streamed) {
        // A device or pipe cannot be replaced; the bytes go to it as they are written.
#ifdef _WIN32
        fd_ = ::_wopen(standin::nativePath(target_).c_str(), O_WRONLY | O_BINARY);
#else
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
        if (fd_ < 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
        return;
    }

    // The rename would replace a file that the user may not write to, as a shell's ">" would not.
    if (exists && accessPath(target_, W_OK) != 0) throw CommandError("cannot write " + path_ + ": " + systemReason());

    const fs::path target = standin::nativePath(target_);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Built by appending: GCC 12 at -O3 misreads "." + name (a prepend) as an overlapping copy.
    std::string hiddenName = ".";
    hiddenName += temporaryStem(target.filename().string());
    hiddenName += ".tmp-XXXXXX";
    std::string pattern = (directory / standin::nativePath(hiddenName)).string();
    const CleanupSignalsHeld held;
    fd_ = makeTemporaryFile(pattern);
    if (fd_ < 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
    tempPath_ = pattern;
    try {
        tempSlot_ = rememberTemporaryPath(pattern, TemporaryKind::File);
    } catch (...) {
        discard();  // the destructor does not run for a constructor that throws
        throw;
    }
#ifndef _WIN32
    // A file written over keeps its permissions; a new one gets those the umask gives. They are
    // set at the commit, as they may not let the temporary file be opened again for writing.
    mode_ = exists ? static_cast<unsigned>(existing.st_mode & 07777) : defaultFileMode();
    if (exists) owner_ = {static_cast<long long>(existing.st_uid), static_cast<long long>(existing.st_gid)};
#endif
    // Opened again at the first write: a command with many outputs (the pictures of many rigs)
    // holds no descriptor for each of them while it works.
    ::close(fd_);
    fd_ = -1;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0 && !tempPath_.empty() && !committed_ && !closed_) {
#ifdef _WIN32
        // The C library's mkstemp made the file for binary mode: the bytes go out as written.
        fd_ = ::_wopen(standin::nativePath(tempPath_).c_str(), O_WRONLY | O_APPEND | O_BINARY);
#else
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
#endif
        if (fd_ < 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
    }
    if (fd_ < 0) throw CommandError("cannot write " + path_ + ": the file is closed");
    if (toStandardOutput()) std::fflush(stdout);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw CommandError("cannot write " + path_ + ": " + systemReason());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        written_ += static_cast<std::uint64_t>(written);
    }
    if (!tempPath_.empty() && written_ - writebackBegun_ >= kWritebackStepBytes) {
        beginWriteback(fd_, writebackBegun_, written_);
        writebackBegun_ = written_;
    }
}

void OutputFile::finishWriting() {
    if (fd_ < 0 || tempPath_.empty()) return;
    closed_ = true;
    closeDescriptor();
}

void OutputFile::closeDescriptor() {
    const bool flushed = tempPath_.empty() || flushToDisk(fd_);
    const std::string flushReason = flushed ? std::string() : systemReason();
    const int closed = ::close(fd_);
    fd_ = -1;
    if (!flushed) throw CommandError("cannot write " + path_ + ": " + flushReason);
    if (closed != 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
}

void OutputFile::prepareCommit() {
    if (committed_ || dropped_) return;
    if (fd_ >= 0) closeDescriptor();
#ifndef _WIN32
    // A file written over keeps its owner and group as far as the user may give them (root
    // writing over a rigger's scene leaves it the rigger's); ownership goes first, as it may clear
    // the set-id bits of the mode.
    if (!tempPath_.empty() && owner_) {
        const auto [user, group] = *owner_;
        if (::chown(tempPath_.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) != 0)
            (void)::chown(tempPath_.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(group));
    }
    if (!tempPath_.empty() && ::chmod(tempPath_.c_str(), static_cast<mode_t>(mode_)) != 0)
        throw CommandError("cannot write " + path_ + ": " + systemReason());
#endif
}

void OutputFile::putInPlace() {
    if (committed_ || dropped_ || tempPath_.empty()) return;
    const auto refuse = [&](const std::string& reason) { throw CommandError("cannot write " + path_ + ": " + reason); };
    bool taken = true;  // as far as can be told: Windows cannot undo the move either way
#ifndef _WIN32
    struct stat now {};
    taken = ::lstat(target_.c_str(), &now) == 0;
    // Something else took the name while the command worked (a folder made there): it stays.
    if (taken && S_ISDIR(now.st_mode)) refuse("it is a directory");
    if (taken) {
        switch (swapNames(tempPath_, target_)) {
            case SwapResult::Swapped: {
                struct stat old {};
                // Made a folder in the moment between the look and the swap: swapped back at once.
                if (::lstat(tempPath_.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
                    (void)swapNames(tempPath_, target_);
                    refuse("it is a directory");
                }
                placed_ = Placed::Swapped;
                return;
            }
            case SwapResult::Failed:
                throw CommandError("cannot write " + path_ + ": " + systemReason());
            case SwapResult::Unsupported:
            case SwapResult::Missing:
                break;
        }
    }
#endif
    if (!replaceFile(tempPath_, target_)) refuse(replaceReason());
    placed_ = taken ? Placed::Replaced : Placed::Moved;
}

void OutputFile::undoPutInPlace() noexcept {
#ifndef _WIN32
    if (placed_ == Placed::Swapped) (void)swapNames(tempPath_, target_);
    if (placed_ == Placed::Moved) (void)::rename(target_.c_str(), tempPath_.c_str());
#endif
    placed_ = Placed::No;
}

void OutputFile::letOldContentGo() noexcept {
    if (placed_ == Placed::No) return;
    if (placed_ == Placed::Swapped) ::unlink(tempPath_.c_str());
    committed_ = true;
    forgetTemporaryPath(tempSlot_);
    tempSlot_ = -1;
}

void OutputFile::drop() noexcept {
    discard();
    dropped_ = true;
}

void OutputFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_ && !tempPath_.empty()) removeFile(tempPath_.c_str());
    forgetTemporaryPath(tempSlot_);
    tempSlot_ = -1;
}

void OutputSet::addInput(const std::string& role, const std::string& path) {
    if (path == kStandardStream) {
        for (const Input& input : inputs_) {
            if (input.path == kStandardStream)
                throw CommandError("the " + input.role + " and the " + role +
                                   " cannot both be read from standard input");
        }
        for (const auto& file : files_) {
            if (!file->toStandardOutput() && isStandardInputFile(file->path()))
                throw CommandError(standardInputRefusal(file->path(), role));
        }
        inputs_.push_back({role, path});
        return;
    }
    for (const auto& file : files_) {
        if (file->toStandardOutput()) continue;
        if (sameExistingFile(path, file->path()))
            throw CommandError("cannot write " + file->path() + ": it is the " + role + " " + path +
                               " that the command reads");
    }
    inputs_.push_back({role, path});
}

OutputFile& OutputSet::add(const std::string& path) {
    if (path == kStandardStream) {
        if (usesStandardOutput()) throw UsageError("only one output can go to standard output (-)");
        files_.push_back(std::make_unique<OutputFile>(path));
        return *files_.back();
    }
    for (const Input& input : inputs_) {
        if (input.path == kStandardStream) {
            if (isStandardInputFile(path)) throw CommandError(standardInputRefusal(path, input.role));
            continue;
        }
        if (sameExistingFile(input.path, path))
            throw CommandError("cannot write " + path + ": it is the " + input.role + " " + input.path +
                               " that the command reads");
    }
    // Each output's names are worked out once: a run that draws the pictures of many rigs
    // compares every new one with all before it.
    OutputName name = outputName(path);
    for (const OutputName& known : names_) {
        if (known.namesTheSameFile(name)) throw CommandError("the output " + path + " is named twice");
    }
    auto file = std::make_unique<OutputFile>(path);
    if (file->toStandardOutput() && usesStandardOutput())
        throw UsageError("only one output can go to standard output (" + path + " is where it goes)");
    if (!file->toStandardOutput()) {
        name.target = file->target();
        name.fullTarget = fullPath(name.target);
        names_.push_back(std::move(name));
    }
    files_.push_back(std::move(file));
    return *files_.back();
}

void OutputSet::refuseFileNamedAsFolder(const std::string& folder) const {
    const OutputName name = outputName(folder);
    for (const OutputName& known : names_) {
        if (known.namesTheSameFile(name))
            throw CommandError("the output " + folder + " is named twice: as a file and as a folder");
    }
}

OutputSet::OutputName OutputSet::outputName(const std::string& path) {
    OutputName name;
    name.path = path;
    name.target = path;
    name.fullPath = fullPath(path);
    name.fullTarget = name.fullPath;
#ifdef _WIN32
    std::error_code ec;
    name.exists = fs::exists(standin::nativePath(path), ec);
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        name.exists = true;
        name.device = static_cast<unsigned long long>(st.st_dev);
        name.inode = static_cast<unsigned long long>(st.st_ino);
    }
#endif
    return name;
}

// The added path names this output's file: by its text, by where its folders' links lead (also
// for a file not made yet), or as the same existing file (also through a hard link).
bool OutputSet::OutputName::namesTheSameFile(const OutputName& added) const {
    if (added.path == path || added.path == target) return true;
    if (!added.fullPath.empty() && (added.fullPath == fullPath || added.fullPath == fullTarget)) return true;
    if (!exists || !added.exists) return false;
#ifdef _WIN32
    std::error_code ec;
    return fs::equivalent(standin::nativePath(path), standin::nativePath(added.path), ec);
#else
    return device == added.device && inode == added.inode;
#endif
}

OutputFile& OutputSet::addChosen(const std::string& path, MadeByCommand madeHere, const std::string& hint) {
    refuseForeignFile(path, madeHere, hint);
    return add(path);
}

void OutputSet::commitAll() {
    // A report that did not reach standard output fails the command before anything is replaced.
    checkStandardOutput();
    for (auto& file : files_)
        file->prepareCommit();
    std::vector<OutputFile*> placed;
    {
        const CleanupSignalsHeld held;
        try {
            for (auto& file : files_) {
                file->putInPlace();
                placed.push_back(file.get());
            }
        } catch (...) {
            for (auto it = placed.rbegin(); it != placed.rend(); ++it)
                (*it)->undoPutInPlace();
            throw;
        }
        for (OutputFile* file : placed)
            file->letOldContentGo();
    }
    std::vector<std::string> replaced;
    for (const OutputFile* file : placed) {
        if (!file->tempPath_.empty() && !file->dropped_) replaced.push_back(file->target_);
    }
    syncFolders(replaced);
}

void printWritten(const OutputFile& file) {
    if (!file.toStandardOutput()) std::fprintf(stderr, "wrote %s\n", escapedControls(file.path()).c_str());
}

bool OutputSet::usesStandardOutput() const {
    for (const auto& file : files_) {
        if (file->toStandardOutput()) return true;
    }
    return false;
}

OutputFolder::OutputFolder(const std::string& path) {
    if (path.empty()) throw CommandError("the output folder's path is empty");
    if (path == kStandardStream)
        throw UsageError("a folder cannot be standard output (-); name a folder (./- for one called \"-\")");
    const auto fail = [&](const std::string& reason) {
        removeCreated();
        throw CommandError("cannot use " + path + " as the output folder: " + reason);
    };
    std::error_code ec;
    if (fs::is_directory(standin::nativePath(path), ec)) return;
    fs::path named = standin::nativePath(path);
    // "out/" names the folder "out".
    if (!named.has_filename() && named.has_relative_path()) named = named.parent_path();
    // The folder itself is the output and is made; the folders above it must be there, as for a file.
    if (const std::string missing = topMissingFolder(named.has_parent_path() ? named.parent_path() : fs::path("."));
        !missing.empty())
        throw CommandError(missingFolderMessage(path, missing));
    fs::path target = named.lexically_normal();
    // A symbolic link to a folder not made yet: the folder is made where it leads, as the shell
    // makes the file that an output's link names, but only in a folder that is there already.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
            if (hops >= 40) fail("too many levels of symbolic links");
            const fs::path next = fs::read_symlink(target, ec);
            if (ec) fail(ec.message());
            target = (next.is_absolute() ? next : target.parent_path() / next).lexically_normal();
        }
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        if (!fs::is_directory(parent, ec))
            fail("it is a symbolic link to " + target.string() + ", and the folder " + parent.string() +
                 " does not exist");
    }
    {
        const CleanupSignalsHeld held;
        if (fs::create_directory(target, ec)) {
            created_ = Created{target.string(), -1};
            try {
                created_->slot = rememberTemporaryPath(target.string(), TemporaryKind::Folder);
            } catch (const CommandError& e) {
                fail(e.what());
            }
        }
    }
    if (ec) fail(ec.message());
    if (!fs::is_directory(standin::nativePath(path), ec)) fail(ec ? ec.message() : std::string("it is not a folder"));
}

OutputFolder::~OutputFolder() { removeCreated(); }

void OutputFolder::keep() noexcept {
    if (created_) forgetTemporaryPath(created_->slot);
    created_.reset();
}

void OutputFolder::removeCreated() noexcept {
    if (!created_) return;
    std::error_code ec;
    // remove() leaves a folder that is not empty alone.
    std::filesystem::remove(standin::nativePath(created_->path), ec);
    forgetTemporaryPath(created_->slot);
    created_.reset();
}

}  // namespace qm_cli
