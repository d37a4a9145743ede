// quellomark check SCENE: a linter of every Quellomark rig in a scene and a pass over its motion.
//
// Exit status: 0 when nothing was found, 1 when something was (or the check could not be made),
// 2 for a command line that cannot be parsed.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "cli/checks/check_report.h"
#include "cli/checks/miss_causes.h"
#include "cli/checks/motion_checks.h"
#include "cli/checks/setup_checks.h"
#include "cli/text/command_error.h"
#include "cli/commands/command_options.h"
#include "cli/run/evaluation_run.h"
#include "cli/session/host_session.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "cli/files/output_files.h"
#include "cli/pictures/check_figure.h"
#include "cli/pictures/picture_names.h"
#include "cli/session/time_range.h"

namespace qm_cli {

namespace {

constexpr int kFoundProblems = 1;
// The samples before a time that a pop there is told from: the changes into it and into the one before.
constexpr std::size_t kNeighbourTimes = 2;

// The files of `--png`: the one the user named, and for a scene of more instances than one
// picture holds, the numbered pictures next to it, whose names the command chose.
std::vector<OutputFile*> pictureFiles(OutputSet& outputs, OutputFile& named, std::size_t pictures,
                                      std::size_t instances) {
    std::vector<OutputFile*> files{&named};
    if (pictures < 2) return files;
    std::error_code ec;
    const auto status = std::filesystem::status(named.target(), ec);
    // A device or a stream takes one picture, and nothing can go next to it.
    if (named.toStandardOutput() || (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)))
        throw CommandError("--png " + named.path() + ": the " + std::to_string(instances) + " instances take " +
                           std::to_string(pictures) + " pictures (at most " +
                           std::to_string(instancesPerCheckPicture()) + " to one), and " +
                           (named.toStandardOutput() ? "standard output" : named.path()) +
                           " takes only one; give --png a file name, and the other pictures go next to it");
    for (std::size_t n = 2; n <= pictures; ++n)
        files.push_back(
            &outputs.addChosen(numberedPicturePath(named.path(), n), isMarkedPicture, "or give --png another name"));
    return files;
}

struct CheckOptions {
    std::string scene;
    TimeRangeOptions range;
    std::string json;
    std::string png;
    std::string plugin;
    double maxTurn = kDefaultMaxTurnDegrees;
    unsigned jobs = 1;
};

int runCheck(const CheckOptions& options) {
    if (!options.png.empty() && !picturesAvailable()) throw CommandError(kNoPicturesText);
    standin::Host host;
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile* jsonFile = options.json.empty() ? nullptr : &outputs.add(options.json);
    OutputFile* pngFile = options.png.empty() ? nullptr : &outputs.add(options.png);

    openScene(host, options.scene);
    CheckResult result;
    result.scene = options.scene == "-" ? "standard input" : options.scene;
    result.fps = host.scene().fps();
    const EvaluationTimes planned = plannedTimes(options.range, host.scene());
    result.times = planned.times;

    // The names the file stored, before the first evaluation resolves them.
    std::vector<InstanceSettings> stored;
    const std::vector<HandlerInstance> instances = handlerInstances(host);
    for (const HandlerInstance& instance : instances)
        stored.push_back(readInstanceSettings(host, instance.id).value_or(InstanceSettings{}));
    const std::vector<CheckPicture> pictures = checkPictures(instances.size());
    const std::vector<OutputFile*> pngFiles =
        pngFile ? pictureFiles(outputs, *pngFile, pictures.size(), instances.size()) : std::vector<OutputFile*>{};

    // The last times of the pre-roll and the time after the range are sampled too, as the
    // neighbours a check of the whole scene compares the range's first and last times with.
    EvaluationTimes evaluated = planned;
    const std::size_t lead = std::min(kNeighbourTimes, planned.preRoll.size());
    evaluated.preRoll.resize(planned.preRoll.size() - lead);
    evaluated.times.assign(planned.preRoll.end() - static_cast<std::ptrdiff_t>(lead), planned.preRoll.end());
    evaluated.times.insert(evaluated.times.end(), planned.times.begin(), planned.times.end());
    if (planned.following) evaluated.times.push_back(*planned.following);
    RunRecord record = evaluateRun(host, evaluated, {}, "checking", options.jobs);
    for (std::size_t k = 0; k < record.instances.size(); ++k)
        result.setups.push_back(
            instanceSetup(host, record.instances[k], k < stored.size() ? stored[k] : InstanceSettings{}));
    result.findings = setupFindings(host, result.setups);
    MotionThresholds thresholds;
    thresholds.maxTurn = options.maxTurn * std::numbers::pi / 180.0;
    std::vector<RigFinding> motion = motionFindings(record, thresholds, lead, lead + planned.times.size());
    explainMisses(host, record, motion);
    // Nothing of the neighbours shows.
    record.samples.erase(record.samples.begin(), record.samples.begin() + static_cast<std::ptrdiff_t>(lead));
    record.samples.resize(planned.times.size());
    for (RigFinding& f : motion)
        result.findings.push_back(std::move(f));

    const std::string json = options.json.empty() ? std::string() : checkJson(result);
    if (jsonFile) jsonFile->write(json);
    for (std::size_t n = 0; n < pngFiles.size(); ++n)
        pngFiles[n]->write(renderPng(
            checkFigure(record, result.findings, "Quellomark check: " + escapedName(result.scene), pictures[n])));
    // At most one output on standard output: the report stays off it when a file goes there.
    if (!outputs.usesStandardOutput()) {
        const std::string text = checkReportText(result);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    outputs.commitAll();
    if (jsonFile) printWritten(*jsonFile);
    for (const OutputFile* file : pngFiles)
        printWritten(*file);
    return result.findings.empty() ? 0 : kFoundProblems;
}

}  // namespace

void addCheckCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        "check", "Check every Quellomark rig of a scene and its motion; exit 1 when something is found");
    addSceneArgument(*command, options->scene);
    addTimeRangeOptions(*command, options->range, Sampling::RangeOnly);
    addOutputOption(*command, "--json", options->json, "Write the findings as JSON");
    command
        ->add_option("--png", options->png,
                     "Draw the reach over time with the flagged frames to FILE; beyond " +
                         std::to_string(instancesPerCheckPicture()) +
                         " instances, also to numbered pictures next to it (reach-2.png for reach.png)")
        ->type_name("FILE")
        ->check(nonEmptyPath());
    command
        ->add_option("--max-turn", options->maxTurn,
                     "The most a bend angle or the root may turn in one frame before it counts as a pop (default " +
                         shortest(kDefaultMaxTurnDegrees) + ")")
        ->type_name("DEG")
        ->check(CLI::Validator(
            [](const std::string& text) {
                double value = 0.0;
                const bool number = CLI::detail::lexical_cast(text, value);
                // A turn of more than half a turn is no turn by a smaller angle the other way.
                return number && value > 0.0 && value <= 180.0
                           ? std::string()
                           : "give a number of degrees above 0 and at most 180, not " + escapedName(text);
            },
            "", "degrees"));
    addJobsOption(*command, options->jobs);
    addPluginOption(*command, options->plugin);
    runWhenChosen(*command, runner, options, runCheck);
}

}  // namespace qm_cli
