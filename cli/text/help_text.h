// What the command says about itself, all made from the one description of its commands and
// options that CLI11 holds: the nearest name to a mistyped one, the man page and the bash
// completion script.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qm_cli {

// The candidate nearest to `word` (fewest single-character edits), when it is near enough to be
// what was meant; empty otherwise.
std::string nearestName(const std::string& word, const std::vector<std::string>& candidates);

// The long and short option names of a command ("--json", "-h"), its own only.
std::vector<std::string> optionNames(const CLI::App& command);
// The command's subcommands that a user sees, in the order declared.
std::vector<const CLI::App*> visibleCommands(const CLI::App& app);

// The help text of the command itself, and of one of its commands, as `--help` prints them
// (also while a command is chosen on the command line).
std::string topHelp(const CLI::App& app);
std::string commandHelp(const CLI::App& app, const CLI::App& command);

// The man page (roff): the usage, the help text of the command and of each subcommand as it
// prints them, the exit status. `builtPluginPath`, the default the help shows in the build, is
// written as "(see FILES)": the installed command finds its own.
std::string manPage(CLI::App& app, const std::string& version, const std::string& builtPluginPath);
// A bash completion script for the commands, their options, and files where a value is a path.
std::string bashCompletion(CLI::App& app);

}  // namespace qm_cli
