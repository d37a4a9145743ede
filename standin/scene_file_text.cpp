/*
 * Loads a scene file whole into a fresh buffer and hands it to a SceneText with zeroed spare bytes
 * after the text. The size is taken first and checked against the byte limit, so an oversized file
 * is refused before memory is allocated. Windows then reads through one stream; elsewhere the file
 * is split into parts that runTasks hands to readPart. The SceneText is changed only once the
 * reading has succeeded, so a failure leaves its former contents.
 */
#include "standin/scene_file_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "standin/native_path.h"
#include "standin/parallel_tasks.h"
#include "standin/scene_file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace standin {

static_assert(SceneText::kSceneTextPaddingBytes == kSceneTextPadding);

namespace {

// Files smaller than this are read in one go: threads would gain nothing there.
constexpr std::size_t kPartBytes = std::size_t{8} << 20;

#if !defined(_WIN32)
// Reads size bytes at offset into to; false on an error or an early end (the file shrank).
bool readPart(int fd, char* to, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        // pread takes its own offset and leaves the descriptor's position alone, so several
        // threads can share one fd. It may return fewer bytes than asked, hence the loop.
        const ssize_t got =
            ::pread(fd, to, std::min<std::size_t>(size, std::size_t{1} << 30), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before size bytes came; without this test the loop would never
        // finish.
        if (got <= 0) return false;
        to += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}
#endif

}  // namespace

bool readSceneText(const std::string& path, SceneText& text, std::string& error) {
    const std::uint64_t limit = sceneFileByteLimit();
#if defined(_WIN32)
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) {
        error = path + ": cannot read";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(end);
    if (size > limit) {
        error = path + ": " + sceneFileTooLargeText(limit);
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(size) + SceneText::kSceneTextPaddingBytes]);
    in.read(bytes.get(), static_cast<std::streamsize>(size));
    // A read that comes up short sets the stream's fail state, so a truncated file ends here too.
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
#else
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size < 0) {
        error = path + ": cannot read";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > limit) {
        error = path + ": " + sceneFileTooLargeText(limit);
        return false;
    }
    std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(size) + SceneText::kSceneTextPaddingBytes]);
    // Parts of the file into their places on several threads, the first touch of the fresh
    // memory among them.
    const std::size_t parts = std::max<std::size_t>(1, static_cast<std::size_t>(size / kPartBytes));
    // Rounded down, with the last part taking the remainder: 20 MiB and one byte gives 2 parts,
    // the first of 10 MiB, the second one byte longer. An empty file gives one part of size 0,
    // which succeeds without reading.
    const std::size_t partSize = static_cast<std::size_t>(size / parts);
    // One char per part, not vector<bool>, whose packed bits threads could not set independently.
    std::vector<char> failed(parts, 0);
    runTasks(parts, fileThreadsFor(parts), [&](std::size_t part, std::size_t) {
        const std::size_t from = part * partSize;
        const std::size_t to = part + 1 == parts ? static_cast<std::size_t>(size) : from + partSize;
        failed[part] = readPart(fd, bytes.get() + from, to - from, from) ? 0 : 1;
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
        error = path + ": cannot read";
        return false;
    }
#endif
    // new char[] leaves the memory uninitialised, so the spare bytes must be cleared here.
    std::memset(bytes.get() + size, 0, SceneText::kSceneTextPaddingBytes);
    text.bytes_ = std::move(bytes);
    text.size_ = static_cast<std::size_t>(size);
    return true;
}

}  // namespace standin
