/*
 * Gives a command its --plugin option, filled in with the default plug-in path beforehand, and
 * supplies the non-empty check that other path options share.
 */
#include <string>

#include "cli/commands/command_registry.h"
#include "cli/files/plugin_location.h"

namespace qm_cli {

void addPluginOption(CLI::App& command, std::string& path) {
    // Set before capture_default_str(), which records the value held at that moment for the help
    // text.
    path = defaultPluginPath();
    command.add_option("--plugin", path, "The plug-in file to load")
        ->type_name("PATH")
        ->capture_default_str()
        ->check(nonEmptyPath());
}

const CLI::Validator& nonEmptyPath() {
    // CLI11 takes an empty result as acceptance and any other text as the error message.
    static const CLI::Validator validator(
        [](const std::string& value) { return value.empty() ? std::string("the path is empty") : std::string(); }, "",
        "non-empty path");
    return validator;
}

}  // namespace qm_cli
