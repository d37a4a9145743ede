// quellomark run SCENE: evaluates a scene over a time range and reports every handler instance.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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
#include "cli/run/run_csv.h"
#include "cli/run/run_json.h"
#include "cli/text/text_table.h"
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

constexpr int kAngleDecimals = 3;

// Rows are held back until there are this many, to set the columns' widths.
constexpr std::size_t kTableSettlingRows = 4096;
// The JSON goes out in pieces of about this size.
constexpr std::size_t kJsonPieceSize = std::size_t{1} << 20;

std::unique_ptr<StreamedTable> runTable(const RunRecord& record, const std::vector<double>& times) {
    std::vector<std::string> headers{"time", "frame", "item", "heading", "pitch", "bank"};
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        headers.push_back(solverChannelName(static_cast<SolverChannel>(i)));
    for (const std::string& name : record.trackedNames) {
        headers.push_back(name + ".x");
        headers.push_back(name + ".y");
        headers.push_back(name + ".z");
    }
    auto table = std::make_unique<StreamedTable>(headers, stdout, kTableSettlingRows);
    table->alignLeft(2);
    // Times, frames and items are known beforehand: a long table's first rows need not show the
    // widest of them. Times increase, so the widest time is one of the ends.
    if (!times.empty()) {
        table->expectWidth(0, std::max(fixed(times.front(), 4).size(), fixed(times.back(), 4).size()));
        if (times.size() * record.instances.size() > kTableSettlingRows) {
            std::size_t frameWidth = 0;
            for (const double time : times)
                frameWidth = std::max(frameWidth, frameText(time, record.fps).size());
            table->expectWidth(1, frameWidth);
        }
    }
    for (const HandlerInstance& instance : record.instances)
        table->expectWidth(2, displayWidth(escapedName(instanceLabel(instance))));
    return table;
}

void addTableRows(StreamedTable& table, const RunRecord& record, const TimeSample& sample) {
    for (std::size_t k = 0; k < record.instances.size(); ++k) {
        const InstanceSample& s = sample.instances[k];
        std::vector<std::string> row{fixed(sample.time, 4),
                                     frameText(sample.time, record.fps),
                                     instanceLabel(record.instances[k]),
                                     degrees(s.rotation.x, kAngleDecimals),
                                     degrees(s.rotation.y, kAngleDecimals),
                                     degrees(s.rotation.z, kAngleDecimals),
                                     keyText(s.keys[0], true, kAngleDecimals),
                                     keyText(s.keys[1], true, kAngleDecimals),
                                     keyText(s.keys[2], false, kAngleDecimals),
                                     keyText(s.keys[3], false, kAngleDecimals)};
        // Tracked positions belong to the time, not to an instance: shown on its first row.
        for (const standin::Vec3& p : sample.tracked) {
            const bool first = k == 0;
            row.push_back(first ? fixed(p.x, 4) : "");
            row.push_back(first ? fixed(p.y, 4) : "");
            row.push_back(first ? fixed(p.z, 4) : "");
        }
        table.addRow(std::move(row));
    }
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
    // holds only one time's samples.
    std::unique_ptr<RunJsonWriter> json;
    std::unique_ptr<StreamedTable> table;
    std::string csv;
    const auto writeJson = [&] {
        jsonFile->write(json->text());
        json->text().clear();
    };
    std::vector<bool> keyed;  // per instance: it wrote keys at some time of the run
    const SampleSink sink = [&](const RunRecord& record, const TimeSample& sample) {
        keyed.resize(sample.instances.size(), false);
        for (std::size_t k = 0; k < sample.instances.size(); ++k)
            keyed[k] = keyed[k] || sample.instances[k].keys[0].has_value();
        if (pictures) kept.push_back(sample);
        if (jsonFile) {
            if (!json) json = std::make_unique<RunJsonWriter>(record);
            json->add(sample);
            if (json->text().size() >= kJsonPieceSize) writeJson();
        }
        if (csvFile) {
            csv += runCsvRows(record, sample);
            if (csv.size() >= kJsonPieceSize) {
                csvFile->write(csv);
                csv.clear();
            }
        }
        if (wantTable) {
            if (!table) table = runTable(record, times);
            addTableRows(*table, record, sample);
        }
    };
    bool csvHeaderWritten = false;
    const SampleSink withCsvHeader = [&](const RunRecord& record, const TimeSample& sample) {
        if (csvFile && !csvHeaderWritten) {
            csvFile->write(runCsvHeader(record));
            csvHeaderWritten = true;
        }
        sink(record, sample);
    };
    RunRecord record = streamRun(host, planned, options.track, rowsOnTerminal ? "" : "evaluating",
                                 pictures ? SampleDetail::Full : SampleDetail::Keys, withCsvHeader, options.jobs);
    if (jsonFile) {
        if (!json) json = std::make_unique<RunJsonWriter>(record);
        json->finish();
        writeJson();
    }
    if (csvFile) {
        if (!csvHeaderWritten) csv = runCsvHeader(record) + csv;
        csvFile->write(csv);
    }
    if (wantTable) {
        if (!table) table = runTable(record, times);
        table->finish();
    }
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
