// The command's calls to the system that take its command line or a path. The command holds its
// words and paths as UTF-8; Windows gives and takes them in UTF-16, and its narrow forms reach
// only the ANSI code page, so there these convert at the call (standin::nativePath). Elsewhere
// each is the POSIX call itself.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace qm_cli {

// Windows: argc and argv become the words of the system's UTF-16 command line as UTF-8, where
// the C library's argv has them in the ANSI code page. Elsewhere nothing.
void useUtf8CommandLine(int& argc, char**& argv);
// Windows: a console shows the command's UTF-8 text in its UTF-8 code page, given back as it was
// when the command ends; files and pipes get the bytes unchanged. Elsewhere nothing.
void useUtf8Console();

int statPath(const std::string& path, struct stat& status);  // stat()
int accessPath(const std::string& path, int mode);  // access()
std::FILE* openStream(const std::string& path, const char* mode);  // fopen()
// mkstemp(): makes and opens a new file, the pattern's closing XXXXXX replaced by its name's.
int makeTemporaryFile(std::string& pattern);
// unlink() and rmdir(), without allocating: the signal handler calls them.
int removeFile(const char* path) noexcept;
int removeFolder(const char* path) noexcept;

}  // namespace qm_cli
