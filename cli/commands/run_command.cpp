// quellomark run SCENE: evaluates a scene over a time range and reports every handler instance.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/checks/binding_diagnosis.h"
#include "cli/text/command_error.h"
#include "cli/commands/command_options.h"
#include "cli/run/evaluation_run.h"
#include "cli/session/host_session.h"
#include "cli/session/instance_diagnosis.h"
#include "cli/session/solver_channel_set.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "cli/files/output_files.h"
#include "cli/pictures/chart.h"
#include "cli/pictures/instance_pictures.h"
#include "cli/pictures/picture_names.h"
#include "cli/run/run_text_outputs.h"
#include "cli/session/time_range.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

struct RunOptions {
    std::string scene;
    TimeRangeOptions range;
    std::string json;
    std::string csv;
    std::string save;
    std::vector<std::string> track;
    std::string pictures;
    std::string plugin;
    bool strict = false;
    unsigned jobs = 1;
};

// The picture files of every instance, in a folder made for them when missing.
struct PictureOutputs {
    std::unique_ptr<OutputFolder> folder;
    std::vector<OutputFile*> poses;
    std::vector<OutputFile*> distance;
    // An instance whose rig never binds has no curve, and its file is dropped.
    std::vector<OutputFile*> curves;
};

constexpr const char* kPicturesHint = "or give --pictures another folder";

PictureOutputs pictureOutputs(OutputSet& outputs, const std::string& folder,
                              const std::vector<HandlerInstance>& instances) {
    PictureOutputs pictures;
    outputs.refuseFileNamedAsFolder(folder);
    pictures.folder = std::make_unique<OutputFolder>(folder);
    for (const std::string& stem : pictureStems(instances)) {
        const auto picture = [&](const char* suffix) {
            return (standin::nativePath(folder) / standin::nativePath(stem + suffix)).string();
        };
        pictures.poses.push_back(&outputs.addChosen(picture("_poses.png"), isMarkedPicture, kPicturesHint));
        pictures.distance.push_back(&outputs.addChosen(picture("_distance.png"), isMarkedPicture, kPicturesHint));
        pictures.curves.push_back(&outputs.addChosen(picture("_stretch_curve.png"), isMarkedPicture, kPicturesHint));
    }
    return pictures;
}

// One warning line for each way in which an instance did nothing in the run; the number of such
// instances.
std::size_t warnIdleInstances(standin::Host& host, const RunRecord& record, const std::vector<bool>& keyed,
                              const std::vector<double>& times) {
    std::size_t idle = 0;
    for (std::size_t k = 0; k < record.instances.size(); ++k) {
        const HandlerInstance& instance = record.instances[k];
        std::vector<std::string> reasons = idleReasons(host, instance);
        if (reasons.empty() && !keyed[k] && !times.empty()) reasons.push_back(noKeysReason(host, instance, times));
        for (const std::string& reason : reasons)
            printWarning(quotedName(instanceLabel(instance)) + ": " + reason);
        idle += reasons.empty() ? 0 : 1;
    }
    return idle;
}

void runScene(const RunOptions& options) {
    if (!options.pictures.empty() && !picturesAvailable()) throw CommandError(kNoPicturesText);
    // Loaded and activated before any output's temporary file exists: a plug-in that crashes while
    // it starts leaves nothing behind.
    standin::Host host;
    openPlugin(host, options.plugin);
    // Made before the outputs so that it goes after them: a folder made for the pictures can be
    // taken away on a failure only once their temporary files in it are gone.
    std::optional<PictureOutputs> pictures;
    // Output paths are checked before the work starts; the files appear only once all is done.
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile* jsonFile = options.json.empty() ? nullptr : &outputs.add(options.json);
    OutputFile* csvFile = options.csv.empty() ? nullptr : &outputs.add(options.csv);
    OutputFile* sceneFile = options.save.empty() ? nullptr : &outputs.add(options.save);
    // The table goes to standard output unless the JSON or the CSV stand for it, or another
    // output goes there.
    const bool wantTable = !jsonFile && !csvFile && !outputs.usesStandardOutput();

    // A progress bar would get in the way of rows on the same terminal.
    const bool rowsOnTerminal = (wantTable || outputs.usesStandardOutput()) && ::isatty(STDOUT_FILENO) == 1;
    openScene(host, options.scene, rowsOnTerminal ? "" : "loading");
    // Without an instance a run has something to report only for the items it tracks.
    if (options.track.empty() && handlerInstances(host).empty())
        throw CommandError("no item of the scene carries the " + std::string(kHandlerServer) +
                           " handler (--track NAME reports the path of an item)");
    const EvaluationTimes planned = plannedTimes(options.range, host.scene());
    const std::vector<double>& times = planned.times;
    if (!options.pictures.empty()) pictures = pictureOutputs(outputs, options.pictures, handlerInstances(host));
    std::vector<TimeSample> kept;  // for the pictures

    // The table, the JSON and the CSV are written as the times are evaluated, so that a long run
    // holds only a block or two of samples and of their text.
    RunTextTargets targets;
    if (wantTable) targets.table = stdout;
    if (jsonFile) targets.json = [jsonFile](std::string_view bytes) { jsonFile->write(bytes); };
    if (csvFile) targets.csv = [csvFile](std::string_view bytes) { csvFile->write(bytes); };
    std::optional<RunTextOutputs> text(std::in_place, std::move(targets), times, options.jobs - 1);
    std::vector<bool> keyed;  // per instance: it wrote keys at some time of the run
    const BlockSink sink = [&](const RunRecord& record, std::span<const TimeSample> samples) {
        keyed.resize(record.instances.size(), false);
        for (const TimeSample& sample : samples) {
            for (std::size_t k = 0; k < sample.instances.size(); ++k)
                keyed[k] = keyed[k] || sample.instances[k].keys[0].has_value();
            if (pictures) kept.push_back(sample);
        }
        text->add(record, samples);
    };
    RunRecord record = streamRunBlocks(host, planned, options.track, rowsOnTerminal ? "" : "evaluating",
                                       pictures ? SampleDetail::Full : SampleDetail::Keys, sink, options.jobs);
    text->finish(record);
    text.reset();  // its threads and buffers are not wanted for the save
    std::fflush(stdout);

    keyed.resize(record.instances.size(), false);
    const std::size_t idle = warnIdleInstances(host, record, keyed, times);
    if (options.strict && idle > 0)
        throw CommandError(std::to_string(idle) + " of " + std::to_string(record.instances.size()) +
                           " instances did nothing in the run (--strict)");

    if (sceneFile) {
        // What merge needs to join this run's scene with those of runs over the scene's other parts.
        host.scene().setBakedSpan(standin::BakedSpan{times.front(), times.back(), planned.spacing});
        saveSceneTo(host, *sceneFile, rowsOnTerminal ? "" : "saving");
    }
    std::vector<const OutputFile*> drawn;
    if (pictures) {
        record.samples = std::move(kept);
        for (std::size_t k = 0; k < record.instances.size(); ++k) {
            const InstancePictures made =
                drawInstancePictures(record, k, options.plugin, quotedName(instanceLabel(record.instances[k])));
            pictures->poses[k]->write(made.poses);
            pictures->poses[k]->finishWriting();
            pictures->distance[k]->write(made.distance);
            pictures->distance[k]->finishWriting();
            drawn.push_back(pictures->poses[k]);
            drawn.push_back(pictures->distance[k]);
            if (made.curve.empty()) {
                printWarning("no stretch curve for " + quotedName(instanceLabel(record.instances[k])) + ": " +
                             made.noCurve);
                pictures->curves[k]->drop();
                continue;
            }
            pictures->curves[k]->write(made.curve);
            pictures->curves[k]->finishWriting();
            drawn.push_back(pictures->curves[k]);
        }
    }
    outputs.commitAll();
    if (pictures) pictures->folder->keep();
    for (const OutputFile* file : {jsonFile, csvFile, sceneFile})
        if (file) printWritten(*file);
    for (const OutputFile* file : drawn)
        printWritten(*file);
}

}  // namespace

void addRunCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* command =
        app.add_subcommand("run", "Evaluate a scene over a time range and report what every Quellomark instance did");
    addSceneArgument(*command, options->scene);
    addTimeRangeOptions(*command, options->range, Sampling::StepOrRate);
    addOutputOption(*command, "--json", options->json, "Write the results as JSON");
    command
        ->add_option("--csv", options->csv, "Write the table as CSV to FILE (- for standard output), angles in radians")
        ->type_name("FILE")
        ->check(nonEmptyPath());
    addOutputOption(*command, "--save", options->save, "Write the evaluated scene, with the baked keys,");
    command->add_option("--track", options->track, "Report the world position of the item NAME (repeatable)")
        ->type_name("NAME")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_flag("--strict", options->strict,
                      "Fail (exit 1) when an instance did nothing: no controller, no bound rig, channels missing");
    command
        ->add_option("--pictures", options->pictures,
                     "Draw every instance's poses, reach over time and stretch curve into the folder DIR")
        ->type_name("DIR")
        ->check(nonEmptyPath());
    addJobsOption(*command, options->jobs);
    addPluginOption(*command, options->plugin);
    runWhenChosen(*command, runner, options, runScene);
}

}  // namespace qm_cli
