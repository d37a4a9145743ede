// The subcommands of `quellomark`. Each add* function declares its subcommand on the app; when the
// subcommand is chosen on the command line, its work is handed to `runner`, which main runs after
// parsing, so that parse errors and command failures stay apart. It returns the exit status.
#pragma once

#include <functional>

#include <CLI/CLI.hpp>

namespace qm_cli {

using CommandRunner = std::function<int()>;

// Every command, in the order the help lists them.
void addCommands(CLI::App& app, CommandRunner& runner);

void addDemoCommand(CLI::App& app, CommandRunner& runner);
void addRunCommand(CLI::App& app, CommandRunner& runner);
void addApplyCommand(CLI::App& app, CommandRunner& runner);
void addWireCommand(CLI::App& app, CommandRunner& runner);
void addOptionsCommand(CLI::App& app, CommandRunner& runner);
void addCurveCommand(CLI::App& app, CommandRunner& runner);
void addInfoCommand(CLI::App& app, CommandRunner& runner);
void addCheckCommand(CLI::App& app, CommandRunner& runner);
void addViewCommand(CLI::App& app, CommandRunner& runner);
void addMergeCommand(CLI::App& app, CommandRunner& runner);
void addImportCommand(CLI::App& app, CommandRunner& runner);
void addExportCommand(CLI::App& app, CommandRunner& runner);
void addHelpCommand(CLI::App& app, CommandRunner& runner);

}  // namespace qm_cli
