#include "cli/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "cli/command_error.h"

namespace qm_cli {

namespace {

std::string systemReason() { return std::strerror(errno); }

#ifndef _WIN32
// The permissions a newly created file would get: mkstemp gives 0600 whatever the umask says.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}
#endif

// Puts the finished temporary file in the place of the output, replacing a file of that name.
bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // The C library's rename refuses to replace a file on Windows.
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

#ifdef _WIN32
std::string replaceReason() { return "the file cannot be replaced (Windows error " + std::to_string(::GetLastError()) + ")"; }
#else
std::string replaceReason() { return systemReason(); }
#endif

// Whether two paths name one file, also when it does not exist yet: "o.json" and "./o.json", or
// a path through a symbolic link to a folder and the path to that folder itself.
bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a == b) return true;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;  // also hard links to one file
    const fs::path fullA = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) return false;
    const fs::path fullB = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && fullA == fullB;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    if (path_.empty()) throw CommandError("an output path is empty");
    std::error_code ec;
    if (fs::is_directory(path_, ec)) throw CommandError("cannot write " + path_ + ": it is a directory");

    const fs::path target(path_);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Built by appending: GCC 12 at -O3 misreads "." + name (a prepend) as an overlapping copy.
    std::string hiddenName = ".";
    hiddenName += target.filename().string();
    hiddenName += ".tmp-XXXXXX";
    std::string pattern = (directory / hiddenName).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
    tempPath_ = pattern;
#ifdef _WIN32
    // The C library's mkstemp opens the file in binary mode: the bytes go out as written.
#else
    ::fchmod(fd_, defaultFileMode());
#endif
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) throw CommandError("cannot write " + path_ + ": the file is closed");
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw CommandError("cannot write " + path_ + ": " + systemReason());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::commit() {
    if (committed_) return;
    if (fd_ >= 0) {
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) throw CommandError("cannot write " + path_ + ": " + systemReason());
    }
    if (!replaceFile(tempPath_, path_)) throw CommandError("cannot write " + path_ + ": " + replaceReason());
    committed_ = true;
}

void OutputFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

OutputFile& OutputSet::add(const std::string& path) {
    for (const auto& file : files_) {
        if (sameFile(file->path(), path)) throw CommandError("the output " + path + " is named twice");
    }
    files_.push_back(std::make_unique<OutputFile>(path));
    return *files_.back();
}

void OutputSet::commitAll() {
    for (auto& file : files_) file->commit();
}

OutputFolder::OutputFolder(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) throw CommandError("the output folder's path is empty");
    const auto fail = [&](const std::string& reason) {
        removeCreated();
        throw CommandError("cannot use " + path + " as the output folder: " + reason);
    };
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    fs::path target = fs::path(path).lexically_normal();
    // "out/" names the folder "out".
    if (!target.has_filename() && target.has_relative_path()) target = target.parent_path();
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, ec)) {
            created_.push_back(it->string());
            continue;
        }
        if (ec) fail(ec.message());
        // Nothing made and no error: something of that name is there already.
        if (!fs::is_directory(*it, ec)) fail(it->string() + " is not a folder");
    }
    if (!fs::is_directory(path, ec)) fail(ec ? ec.message() : std::string("it is not a folder"));
}

OutputFolder::~OutputFolder() { removeCreated(); }

void OutputFolder::removeCreated() noexcept {
    std::error_code ec;
    // remove() leaves a folder that is not empty alone.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) std::filesystem::remove(*it, ec);
    created_.clear();
}

}  // namespace qm_cli
