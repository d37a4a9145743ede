// Paths as the system takes them. The stand-in host and the command hold every path as UTF-8
// text, as Linux names files; Windows names them in UTF-16, and its narrow calls reach only the
// names of the ANSI code page. Every open, status, rename, removal and library load on Windows
// goes through the path made here. (The way back needs nothing: libstdc++'s path::string() is
// UTF-8 on Windows too.)
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace standin {

// The UTF-8 path as the system's path type: on Windows converted to UTF-16 (a byte that is no
// UTF-8 becomes U+FFFD), elsewhere the same bytes.
std::filesystem::path nativePath(std::string_view utf8);

#ifdef _WIN32
// UTF-16 text from the system (arguments, file names, messages) as UTF-8.
std::string utf8FromWide(std::wstring_view wide);
#endif

}  // namespace standin
