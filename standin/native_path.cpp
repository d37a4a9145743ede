/*
 * Converts paths and system text between UTF-8 and the UTF-16 of Windows; on other systems a path
 * takes its bytes unchanged and there is no way back to define.
 */
#include "standin/native_path.h"

#ifdef _WIN32
#include <windows.h>

#include <climits>
#include <utility>
#endif

namespace standin {

#ifdef _WIN32
std::filesystem::path nativePath(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call, without a buffer, only counts the units needed. As the size is passed
    // explicitly, no terminator is counted, and the string gets exactly the text's length.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return std::filesystem::path(std::move(wide));
}

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}
#else
std::filesystem::path nativePath(std::string_view utf8) { return std::filesystem::path(utf8); }
#endif

}  // namespace standin
