/*
 * Gives the program one set of file and console calls on Windows and POSIX systems. On Windows,
 * paths held as UTF-8 are widened to UTF-16 for the wide C library functions, and the command line
 * and console are switched to UTF-8; elsewhere the file calls pass straight through and the other
 * two do nothing. The file calls report failure as the C library does, with -1 or null.
 */
#include "cli/files/native_system.h"

#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "standin/native_path.h"

namespace qm_cli {

#ifdef _WIN32

namespace {

// The longest path Windows takes, in UTF-16 units with the closing zero.
constexpr int kLongestPath = 32768;

// Converts into a buffer of its own: nothing is allocated on the way.
template <typename Remove>
int removeNow(const char* path, Remove remove) noexcept {
    // 32768 units of two bytes take 64 KB of stack, which the calling thread must have to spare.
    wchar_t wide[kLongestPath];
    // The length of -1 makes the conversion include the closing zero.
    if (::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kLongestPath) == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return remove(wide);
}

// Kept outside the function because atexit takes a plain function pointer, so the lambda there
// cannot capture it.
UINT consoleCodePageAtStart = 0;

}  // namespace

void useUtf8CommandLine(int& argc, char**& argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return;  // the C library's words stay
    // Static, because argv points into these strings after the return. A second call would
    // invalidate the pointers from the first.
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    words.clear();
    for (int i = 0; i < count; ++i)
        words.push_back(standin::utf8FromWide(wide[i]));
    ::LocalFree(wide);
    pointers.clear();
    for (std::string& word : words)
        pointers.push_back(word.data());
    // C promises that argv[argc] is null.
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

void useUtf8Console() {
    const UINT codePage = ::GetConsoleOutputCP();
    if (codePage == 0 || codePage == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;  // 0: no console
    consoleCodePageAtStart = codePage;
    // The code page belongs to the console, which can outlive the program, so the old one is put
    // back at exit.
    std::atexit([] { ::SetConsoleOutputCP(consoleCodePageAtStart); });
}

int statPath(const std::string& path, struct stat& status) {
    return ::wstat(standin::nativePath(path).c_str(), &status);
}

int accessPath(const std::string& path, int mode) { return ::_waccess(standin::nativePath(path).c_str(), mode); }

std::FILE* openStream(const std::string& path, const char* mode) {
    // Widened letter by letter, which is right for the ASCII letters of a mode.
    const std::string_view modeText(mode);
    return ::_wfopen(standin::nativePath(path).c_str(), std::wstring(modeText.begin(), modeText.end()).c_str());
}

// As the C library's mkstemp, with the name in UTF-16.
int makeTemporaryFile(std::string& pattern) {
    constexpr std::string_view kSuffix = "XXXXXX";
    if (!pattern.ends_with(kSuffix)) {
        errno = EINVAL;
        return -1;
    }
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        for (std::size_t at = pattern.size() - kSuffix.size(); at < pattern.size(); ++at)
            pattern[at] = kLetters[random() % kLetters.size()];
        // _O_EXCL makes the call fail if the name exists, so a returned descriptor belongs to a
        // new file. _O_BINARY keeps line ends untranslated.
        const int fd = ::_wsopen(standin::nativePath(pattern).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY,
                                 _SH_DENYNO, _S_IREAD | _S_IWRITE);
        // Only a taken name is worth another try; any other error would come back each time.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int removeFile(const char* path) noexcept {
    return removeNow(path, [](const wchar_t* wide) { return ::_wunlink(wide); });
}

int removeFolder(const char* path) noexcept {
    return removeNow(path, [](const wchar_t* wide) { return ::_wrmdir(wide); });
}

#else

void useUtf8CommandLine(int&, char**&) {}
void useUtf8Console() {}
int statPath(const std::string& path, struct stat& status) { return ::stat(path.c_str(), &status); }
int accessPath(const std::string& path, int mode) { return ::access(path.c_str(), mode); }
std::FILE* openStream(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
// mkstemp writes the chosen name into the string's own buffer.
int makeTemporaryFile(std::string& pattern) { return ::mkstemp(pattern.data()); }
int removeFile(const char* path) noexcept { return ::unlink(path); }
int removeFolder(const char* path) noexcept { return ::rmdir(path); }

#endif

}  // namespace qm_cli
