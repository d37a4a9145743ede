// The options several commands take, each declared once here: a command names those it takes in
// one line each, next to what it does with them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include <CLI/CLI.hpp>

#include "cli/commands/command_registry.h"
#include "cli/session/time_range.h"

namespace qm_cli {

// For options and arguments that name a file or folder: an empty value fails the parse, rather
// than reading as "not given".
const CLI::Validator& nonEmptyPath();

// SCENE, the scene file the command reads ("-": standard input).
void addSceneArgument(CLI::App& command, std::string& scene);
// --plugin PATH, defaulting to the plug-in file built with the command.
void addPluginOption(CLI::App& command, std::string& path);
// An output file option ("--json", "--save", ...): "<what> to FILE (- for standard output)".
CLI::Option* addOutputOption(CLI::App& command, const std::string& name, std::string& path, const std::string& what);

// --jobs N, the threads that evaluate independent rigs at once: at least 1, all cores by default.
void addJobsOption(CLI::App& command, unsigned& jobs);

// Which of the sampling options a command takes besides --from and --to.
enum class Sampling { RangeOnly, Rate, StepOrRate };
void addTimeRangeOptions(CLI::App& command, TimeRangeOptions& range, Sampling sampling);

// When the command is chosen on the command line, main runs `work` with its options once parsing
// is done; the exit status is what it returns, 0 when it returns nothing.
template <typename Options, typename Work>
void runWhenChosen(CLI::App& command, CommandRunner& runner, std::shared_ptr<Options> options, Work work) {
    command.callback([&runner, options, work] {
        runner = [options, work] {
            if constexpr (std::is_void_v<std::invoke_result_t<Work, const Options&>>) {
                work(*options);
                return 0;
            } else {
                return work(*options);
            }
        };
    });
}

}  // namespace qm_cli
