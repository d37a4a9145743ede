// quellomark demo: runs the demonstration arm over its frame range, prints what the solver did and
// writes the baked scene and pictures of it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/text/command_error.h"
#include "cli/commands/command_options.h"
#include "cli/session/demo_scene.h"
#include "cli/run/evaluation_run.h"
#include "cli/session/host_session.h"
#include "cli/session/solver_channel_set.h"
#include "cli/text/number_text.h"
#include "cli/files/output_files.h"
#include "cli/pictures/distance_figure.h"
#include "cli/pictures/pose_figure.h"
#include "cli/pictures/stretch_curve_figure.h"
#include "cli/session/stretch_curve.h"
#include "cli/text/text_table.h"
#include "cli/session/time_range.h"
#include "cli/view/view_motion.h"
#include "cli/view/view_page.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

struct DemoOptions {
    // In the current directory: the command makes no folder above its outputs.
    std::string out = "quellomark_demo";
    std::string plugin;
    unsigned jobs = 1;
};

// The pointers refer to files owned by `set` and are valid only as long as it is. A null pointer
// means that output is not made: the three pictures are present or absent together, and the page
// independently of them.
struct DemoOutputs {
    OutputSet set;
    OutputFile* scene = nullptr;
    OutputFile* poses = nullptr;
    OutputFile* distance = nullptr;
    OutputFile* curve = nullptr;
    OutputFile* view = nullptr;
};

constexpr int kAngleDecimals = 2;
// Also the name by which inEarlierDemoFolder recognises a folder from an earlier run, so changing
// it would make existing demo folders go unrecognised.
constexpr const char* kBakedSceneName = "demo_arm_baked.json";

// The header has five fixed columns, one per output channel and two more, while each row lists
// exactly four keys by hand. The channel count must therefore stay at four, or the rows and the
// column index below have to change with it.
void printTable(const RunRecord& record, std::size_t instance) {
    std::vector<std::string> headers{"frame", "time", "heading", "pitch", "bank"};
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        headers.push_back(solverChannelName(static_cast<SolverChannel>(i)));
    headers.insert(headers.end(), {"hand-ctrl", ""});
    TextTable table(std::move(headers));
    // Column 10 is the last one, the untitled column for "capped": 5 fixed columns and 4 channels
    // put hand-ctrl at 9 and this one at 10.
    table.alignLeft(10);
    for (const TimeSample& sample : record.samples) {
        const InstanceSample& s = sample.instances[instance];
        // The first two keys are angles and the last two are lengths, which is what the flag
        // passed to keyText tells apart. A sample without a measured distance shows "-".
        table.addRow({frameText(sample.time, record.fps), fixed(sample.time, 3), degrees(s.rotation.x, kAngleDecimals),
                      degrees(s.rotation.y, kAngleDecimals), degrees(s.rotation.z, kAngleDecimals),
                      keyText(s.keys[0], true, kAngleDecimals), keyText(s.keys[1], true, kAngleDecimals),
                      keyText(s.keys[2], false, kAngleDecimals), keyText(s.keys[3], false, kAngleDecimals),
                      s.endToController ? fixed(*s.endToController, 5) : "-", s.capped ? "capped" : ""});
    }
    std::printf("Quellomark on \"%s\": angles in degrees, lengths in scene units\n\n",
                instanceLabel(record.instances[instance]).c_str());
    table.print(stdout);
}

// Runs of consecutive frames as "40-42, 50"; frames[i] is the text of the sample indices[i].
std::string frameRuns(const std::vector<std::string>& frames, const std::vector<std::size_t>& indices) {
    std::string text;
    // Runs are found in the sample indices, not in the frame texts, so the indices must ascend and
    // both lists must be equally long. With indices 4, 5, 6, 9 and frames 40, 41, 42, 50, the
    // first pass stops at j = 2 and writes "40-42", and the next starts at 3 and adds ", 50".
    for (std::size_t i = 0; i < indices.size();) {
        std::size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
            ++j;
        if (!text.empty()) text += ", ";
        text += frames[i];
        if (j > i) text += "-" + frames[j];
        i = j + 1;
    }
    return text;
}

std::string summaryLine(const RunRecord& record, std::size_t instance) {
    // Below any real distance, so that even a perfect hit of 0 is recorded with its frame. If it
    // is still negative after the loop, no uncapped sample was measured and that clause is left
    // out.
    double worst = -1.0;
    std::string worstFrame;
    std::vector<std::string> cappedFrames;
    std::vector<std::size_t> cappedIndices;
    double worstCapped = 0.0;
    std::size_t measured = 0;
    for (std::size_t i = 0; i < record.samples.size(); ++i) {
        const TimeSample& sample = record.samples[i];
        const InstanceSample& s = sample.instances[instance];
        // Samples without a distance count towards the total number of frames but not towards the
        // figures. If no sample has one, the line says that the rig was never bound.
        if (!s.endToController) continue;
        ++measured;
        if (s.capped) {
            cappedFrames.push_back(frameText(sample.time, record.fps));
            cappedIndices.push_back(i);
            worstCapped = std::max(worstCapped, *s.endToController);
        } else if (*s.endToController > worst) {
            worst = *s.endToController;
            worstFrame = frameText(sample.time, record.fps);
        }
    }
    std::string line = std::to_string(record.samples.size()) + " frames";
    if (measured == 0) return line + "; the rig was never bound, so nothing was solved";
    // Capped frames are kept out of this figure because there the hand falls short by design of
    // the limit; they get their own count and largest shortfall below.
    if (worst >= 0.0)
        line += "; the hand stays within " + fixed(worst, 5) + " of the controller where not capped (most at frame " +
                worstFrame + ")";
    if (cappedFrames.empty()) return line + "; no frame capped";
    line += "; " + std::to_string(cappedFrames.size()) + " frames capped (" + frameRuns(cappedFrames, cappedIndices) +
            "), the hand up to " + fixed(worstCapped, 4) + " short";
    return line;
}

// The demonstration's folder holds a scene the demo wrote: its pictures and page are the demo's too,
// also those of a version whose files carried no mark yet.
bool inEarlierDemoFolder(const std::string& path) {
    // Looks at the baked scene next to `path`, not at the file itself, so one recognised scene
    // vouches for every picture and page name in that folder.
    return isDemoScene((standin::nativePath(path).parent_path() / kBakedSceneName).string());
}
// The file's own mark is tried first, and the folder is looked at only when that fails.
bool isDemoPicture(const std::string& path) { return isMarkedPicture(path) || inEarlierDemoFolder(path); }
bool isDemoPage(const std::string& path) { return isViewPage(path) || inEarlierDemoFolder(path); }

// Runs in one pass: load the plug-in, reserve the outputs, evaluate the built-in scene, write the
// files' content, print the table and summary, then commit. A failure on the way, such as a rig
// that does not bind, throws before the commit.
void runDemo(const DemoOptions& options) {
    namespace fs = std::filesystem;
    // Loaded before the output folder and any output's temporary file exist: a plug-in that crashes
    // while it starts leaves nothing behind.
    standin::Host host;
    openPlugin(host, options.plugin);
    // Declared before the outputs, so on an early exit it is destroyed after them and the files
    // are dealt with before their folder. Only the keep() at the end marks the folder as one to
    // stay.
    OutputFolder outputFolder(options.out);
    const fs::path folder = standin::nativePath(options.out);
    DemoOutputs out;
    out.set.addInput("plug-in file", options.plugin);
    const std::string hint = "or give --out another folder";
    out.scene = &out.set.addChosen((folder / kBakedSceneName).string(), isDemoScene, hint);
    const bool pictures = picturesAvailable();
    // The answer is kept in a variable because the three pointers set here are dereferenced later
    // under the same condition.
    if (pictures) {
        out.poses = &out.set.addChosen((folder / "poses.png").string(), isDemoPicture, hint);
        out.distance = &out.set.addChosen((folder / "distance.png").string(), isDemoPicture, hint);
        out.curve = &out.set.addChosen((folder / "stretch_curve.png").string(), isDemoPicture, hint);
    }
    if (viewPagesAvailable()) {
        out.view = &out.set.addChosen((folder / "view.html").string(), isDemoPage, hint);
    } else {
        // A missing page is only a warning; the demo goes on, and `out.view` stays null for the
        // checks below.
        printWarning("this quellomark was built without three.js (view/node_modules/three), so it writes no view.html");
    }

    openSceneText(host, demoSceneText(), kDemoSceneName);
    const EvaluationTimes times = evaluationTimes({}, host.scene());
    // The page takes each time's skeleton from the host as the run evaluates it.
    ViewMotion motion(host.scene(), out.view ? times.times.size() : 0);
    std::vector<TimeSample> samples;
    RunRecord record = streamRun(
        host, times, {}, "demo", SampleDetail::Full,
        [&](const RunRecord& running, const TimeSample& sample) {
            // The run hands over one sample at a time, so each is copied here for the table, the
            // figures and the summary, which need them all.
            samples.push_back(sample);
            if (out.view) motion.add(host, running, sample);
        },
        options.jobs, out.view ? motion.boneReading(host) : ItemReading{});
    // Everything below reads the samples from the record, so they have to be moved in before the
    // first use.
    record.samples = std::move(samples);
    // Saved after the run, so that the file holds the scene as the evaluation left it.
    saveSceneTo(host, *out.scene);
    if (out.view) writeViewPage(*out.view, motion, {kDemoSceneName, record.fps});
    const std::size_t instance = 0;
    // front() relies on the demo's range having at least one time and its scene at least one
    // instance.
    const InstanceSample& first = record.samples.front().instances[instance];
    if (!first.chain.complete) throw CommandError("the demonstration rig did not bind: its chain is not complete");

    if (pictures) {
        out.poses->write(renderPng(poseFigure(record, instance, "Quellomark demo: the arm's poses")));
        out.distance->write(renderPng(distanceFigure(record, instance, "Quellomark demo: reach over time")));
        // The curve is drawn for the arm just run: bone lengths and Stretch come from the first
        // sample, the other two settings from the record. A Stretch value that changes later in
        // the range does not show in this picture.
        CurveSettings curveSettings;
        curveSettings.len0 = first.chain.len0;
        curveSettings.len1 = first.chain.len1;
        curveSettings.stretch = first.stretch;
        curveSettings.autoStretch = record.settings[instance].autoStretch;
        curveSettings.maxStretch = record.settings[instance].maxStretch;
        out.curve->write(renderPng(stretchCurveFigure(computeStretchCurve(options.plugin, curveSettings))));
    }
    printTable(record, instance);
    std::printf("\n");
    if (!pictures) std::printf("no pictures: %s\n", kNoPicturesText);
    std::printf("%s\n", summaryLine(record, instance).c_str());
    // The folder is kept only after the files are committed, so a commit that throws leaves it
    // unmarked.
    out.set.commitAll();
    outputFolder.keep();
    // Outputs that were not made are null and are skipped.
    for (const OutputFile* file : {out.scene, out.poses, out.distance, out.curve, out.view})
        if (file) printWritten(*file);
}

}  // namespace

void addDemoCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<DemoOptions>();
    CLI::App* command = app.add_subcommand(
        "demo", "Run the demonstration arm: print the solve per frame, write the baked scene and pictures");
    command->add_option("--out", options->out, "Folder for the scene and pictures")
        ->type_name("DIR")
        ->capture_default_str()
        ->check(nonEmptyPath());
    addPluginOption(*command, options->plugin);
    addJobsOption(*command, options->jobs);
    runWhenChosen(*command, runner, options, runDemo);
}

}  // namespace qm_cli
