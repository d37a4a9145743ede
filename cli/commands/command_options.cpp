/*
 * Registers the subcommands and declares the options that several of them share. Each helper ties
 * a CLI11 option to a variable of the calling command, which CLI11 fills during parsing, so that
 * variable must outlive the call. Defaults are put into the variable before the option is
 * declared. Bad values are refused by validators, which return an empty string to accept and a
 * message to refuse, so a command's work starts with values already checked. Options that
 * contradict each other exclude one another, which makes the parse fail instead of letting one
 * silently win.
 */
#include "cli/commands/command_options.h"

#include <algorithm>
#include <string>
#include <thread>

#include "cli/files/plugin_location.h"
#include "cli/text/name_text.h"

namespace qm_cli {

void addCommands(CLI::App& app, CommandRunner& runner) {
    addDemoCommand(app, runner);
    addRunCommand(app, runner);
    addWireCommand(app, runner);
    addApplyCommand(app, runner);
    addOptionsCommand(app, runner);
    addCurveCommand(app, runner);
    addInfoCommand(app, runner);
    addCheckCommand(app, runner);
    addViewCommand(app, runner);
    addMergeCommand(app, runner);
    addImportCommand(app, runner);
    addExportCommand(app, runner);
    addHelpCommand(app, runner);
}

// The validator is built on first use and lives until the program ends, so the returned reference
// stays valid. It tests only for emptiness: "-" passes, and so does a path that does not exist.
const CLI::Validator& nonEmptyPath() {
    static const CLI::Validator validator(
        [](const std::string& value) { return value.empty() ? std::string("the path is empty") : std::string(); }, "",
        "non-empty path");
    return validator;
}

void addSceneArgument(CLI::App& command, std::string& scene) {
    command.add_option("SCENE", scene, "The scene file (JSON)")->required()->check(nonEmptyPath());
}

// The default must be assigned before capture_default_str, which takes the help text's default
// from the variable as it stands at that call.
void addPluginOption(CLI::App& command, std::string& path) {
    path = defaultPluginPath();
    command.add_option("--plugin", path, "The plug-in file to load")
        ->type_name("PATH")
        ->capture_default_str()
        ->check(nonEmptyPath());
}

void addJobsOption(CLI::App& command, unsigned& jobs) {
    // hardware_concurrency may not know, and says 0.
    jobs = std::max(1u, std::thread::hardware_concurrency());
    command
        .add_option("--jobs", jobs,
                    "Evaluate rigs that share nothing on N threads at once (default: all cores); the results are "
                    "those of one")
        ->type_name("N")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // `value` counts only when the conversion succeeded: "abc" fails there, while "0"
                // converts and is refused by the lower bound.
                unsigned value = 0;
                const bool number = CLI::detail::lexical_cast(text, value);
                return number && value >= 1 ? std::string()
                                            : "give a whole number of threads, at least 1, not " + escapedName(text);
            },
            "", "threads"));
}

CLI::Option* addOutputOption(CLI::App& command, const std::string& name, std::string& path, const std::string& what) {
    return command.add_option(name, path, what + " to FILE (- for standard output)")
        ->type_name("FILE")
        ->check(nonEmptyPath());
}

// `range` is captured by reference in the callback below as well as bound to options, so it must
// stay in place until parsing is over.
void addTimeRangeOptions(CLI::App& command, TimeRangeOptions& range, Sampling sampling) {
    CLI::Option* from =
        command.add_option("--from", range.from, "First time, in seconds (default: the scene's first frame)")
            ->type_name("T");
    CLI::Option* to =
        command.add_option("--to", range.to, "Last time, in seconds (default: the scene's last frame)")->type_name("T");
    const CLI::Validator frameRange(
        [](const std::string& value) {
            // The parsed range is thrown away here; the call only makes a malformed text fail
            // during parsing.
            return parseFrameRange(value) ? std::string()
                                          : "give the first and last frame as A:B, whole numbers (A: or :B leave an "
                                            "end open), not " +
                                                value;
        },
        "", "frame range");
    command
        .add_option(
            "--frames", range.frames,
            "First and last frame at the scene's rate, in place of --from and --to (A: or :B leave an end open)")
        ->type_name("A:B")
        ->check(frameRange)
        ->excludes(from)
        ->excludes(to);
    command.add_flag_callback(
        "--no-pre-roll", [&range] { range.preRoll = false; },
        "Start evaluating at --from rather than at the scene's first frame (faster; a rig that carries its twist may "
        "then differ from a run of the whole scene)");
    // Commands that take only a range get neither --step nor --fps.
    if (sampling == Sampling::RangeOnly) return;
    CLI::Option* step = nullptr;
    if (sampling == Sampling::StepOrRate)
        step = command.add_option("--step", range.step, "Seconds between evaluations")->type_name("S");
    CLI::Option* fps =
        command.add_option("--fps", range.fps, "Evaluations per second (default: the scene's frame rate)")
            ->type_name("F");
    // `step` is null for Sampling::Rate, which offers --fps alone.
    if (step) step->excludes(fps);
}

}  // namespace qm_cli
