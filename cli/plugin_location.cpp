/*
 * Finds the plug-in under the built path's file name, first in ../plugin and then beside the
 * running executable; if neither is a regular file or the executable's link cannot be read,
 * returns the built path unchecked.
 */
#include "cli/plugin_location.h"

#include <filesystem>
#include <system_error>

namespace qm_cli {

std::string defaultPluginPath() {
    namespace fs = std::filesystem;
    const fs::path builtPath(QM_DEFAULT_PLUGIN_PATH);
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path directory = executable.parent_path();
        for (const fs::path& candidate :
             {directory / ".." / "plugin" / builtPath.filename(), directory / builtPath.filename()}) {
            if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
        }
    }
    return builtPath.string();
}

}  // namespace qm_cli
