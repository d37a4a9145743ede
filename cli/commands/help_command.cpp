// quellomark help [COMMAND]: the usage of the command or of one of its commands; with --man or
// --completion bash, the man page or the completion script made from the same text.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/text/command_error.h"
#include "cli/commands/command_registry.h"
#include "cli/text/help_text.h"
#include "cli/text/name_text.h"
#include "cli/files/plugin_location.h"

namespace qm_cli {

namespace {

struct HelpOptions {
    std::string command;
    bool man = false;
    std::string completion;
};

int runHelp(CLI::App& app, const HelpOptions& options) {
    std::string text;
    if (options.man) {
        text = manPage(app, QM_VERSION_TEXT, defaultPluginPath());
    } else if (!options.completion.empty()) {
        if (options.completion != "bash")
            throw UsageError("--completion knows only bash, not " + quotedName(options.completion));
        text = bashCompletion(app);
    } else if (options.command.empty()) {
        text = topHelp(app);
    } else {
        std::vector<std::string> names;
        for (const CLI::App* command : visibleCommands(app)) {
            if (command->get_name() == options.command) {
                text = commandHelp(app, *command);
                break;
            }
            names.push_back(command->get_name());
        }
        if (text.empty()) {
            const std::string nearest = nearestName(options.command, names);
            throw UsageError("unknown command " + quotedName(options.command) +
                             (nearest.empty() ? std::string() : "; did you mean \"" + nearest + "\"?"));
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

void addHelpCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<HelpOptions>();
    CLI::App* command = app.add_subcommand("help", "Show the usage of quellomark or of one of its commands");
    command->add_option("COMMAND", options->command, "The command to show the options of");
    // For the build, which makes the installed man page and completion script with them.
    command->add_flag("--man", options->man, "Write the man page (roff) instead")->group("");
    command->add_option("--completion", options->completion, "Write the completion script for SHELL (bash) instead")
        ->type_name("SHELL")
        ->group("");
    CLI::App* top = &app;
    command->callback([&runner, options, top] { runner = [options, top] { return runHelp(*top, *options); }; });
}

}  // namespace qm_cli
