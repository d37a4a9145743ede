#include "cli/files/plugin_location.h"

#include <filesystem>
#include <iterator>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#endif

namespace qm_cli {

namespace {

std::filesystem::path executablePath(std::error_code& ec) {
#ifdef _WIN32
    // In UTF-16: a folder of any name.
    wchar_t path[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, std::size(path));
    if (length == 0 || length >= std::size(path)) {
        ec = std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    ec.clear();
    return std::filesystem::path(std::wstring(path, length));
#else
    return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

}  // namespace

// The plug-in file next to the command (as installed: bin/ and lib/quellomark/; as built: cli/
// and plugin/ side by side; or in the command's own folder), else the one it was built with.
std::string defaultPluginPath() {
    namespace fs = std::filesystem;
    const fs::path builtPath(QM_DEFAULT_PLUGIN_PATH);
    std::error_code ec;
    const fs::path executable = executablePath(ec);
    if (!ec) {
        const fs::path directory = executable.parent_path();
        for (const fs::path& candidate :
             {directory / ".." / "lib" / "quellomark" / builtPath.filename(),
              directory / ".." / "plugin" / builtPath.filename(), directory / builtPath.filename()}) {
            if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
        }
    }
    return builtPath.string();
}

}  // namespace qm_cli
