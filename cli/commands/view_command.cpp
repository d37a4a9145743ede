// quellomark view SCENE --out FILE.html: evaluates a scene and writes a page that plays its motion
// in 3D in a browser.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands/command_options.h"
#include "cli/run/evaluation_run.h"
#include "cli/session/handler_instances.h"
#include "cli/session/host_session.h"
#include "cli/files/output_files.h"
#include "cli/session/time_range.h"
#include "cli/view/view_motion.h"
#include "cli/view/view_page.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

struct ViewOptions {
    std::string scene;
    TimeRangeOptions range;
    std::string out;
    std::string plugin;
    unsigned jobs = 1;
};

// Opens the scene, evaluates its planned times into a ViewMotion, then writes the page from that.
// An exception at any step leaves before commitAll(), so the page is neither committed nor
// reported as written.
void writeView(const ViewOptions& options) {
    standin::Host host;
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile& page = outputs.add(options.out);

    openScene(host, options.scene);
    // The range is planned against the opened scene, so openScene() has to come first.
    const EvaluationTimes times = plannedTimes(options.range, host.scene());
    // Refused before the work, not after it.
    checkViewPage(times.times.size(), handlerInstances(host).size(), skeletonBones(host.scene()).size());

    // Sized by the number of planned times; streamRun() then hands over the samples one by one,
    // and the motion collects them instead of a list of samples being kept here.
    ViewMotion motion(host.scene(), times.times.size());
    streamRun(
        host, times, {}, "evaluating", SampleDetail::Full,
        [&](const RunRecord& record, const TimeSample& sample) { motion.add(host, record, sample); }, options.jobs,
        motion.boneReading(host));
    // The page is titled with the file name alone: "shots/walk.qm" gives "walk.qm". A scene given
    // as "-" has no file name, so words stand in for it.
    const std::string sceneName =
        options.scene == "-" ? "standard input" : standin::nativePath(options.scene).filename().string();
    writeViewPage(page, motion, {sceneName, host.scene().fps()});
    outputs.commitAll();
    printWritten(page);
}

}  // namespace

void addViewCommand(CLI::App& app, CommandRunner& runner) {
    // Held by shared pointer because CLI11 keeps references to these fields and fills them in
    // while parsing, after this function has returned.
    auto options = std::make_shared<ViewOptions>();
    CLI::App* command =
        app.add_subcommand("view", "Evaluate a scene and write a page that plays its motion in 3D in a browser");
    addSceneArgument(*command, options->scene);
    addTimeRangeOptions(*command, options->range, Sampling::Rate);
    command->add_option("--out", options->out, "The page to write (HTML)")
        ->type_name("FILE.html")
        ->required()
        ->check(nonEmptyPath());
    addPluginOption(*command, options->plugin);
    addJobsOption(*command, options->jobs);
    runWhenChosen(*command, runner, options, writeView);
}

}  // namespace qm_cli
