// quellomark view SCENE --out FILE.html: evaluates a scene and writes a page that plays its motion
// in 3D in a browser.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands/command_registry.h"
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
};

void writeView(const ViewOptions& options) {
    standin::Host host;
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile& page = outputs.add(options.out);

    openScene(host, options.scene);
    const std::vector<double> times = sampleTimes(options.range, host.scene());
    // Refused before the work, not after it.
    checkViewPage(times.size(), handlerInstances(host).size());

    ViewMotion motion;
    streamRun(host, times, {}, "evaluating", SampleDetail::Full,
              [&](const RunRecord& record, const TimeSample& sample) { motion.add(host, record, sample); });
    const std::string sceneName =
        options.scene == "-" ? "standard input" : standin::nativePath(options.scene).filename().string();
    writeViewPage(page, motion, {sceneName, host.scene().fps()});
    outputs.commitAll();
    printWritten(page);
}

}  // namespace

void addViewCommand(CLI::App& app, CommandRunner& runner) {
    auto options = std::make_shared<ViewOptions>();
    CLI::App* command =
        app.add_subcommand("view", "Evaluate a scene and write a page that plays its motion in 3D in a browser");
    command->add_option("SCENE", options->scene, "The scene file (JSON)")->required()->check(nonEmptyPath());
    command->add_option("--from", options->range.from, "First time, in seconds (default: the scene's first frame)")
        ->type_name("T");
    command->add_option("--to", options->range.to, "Last time, in seconds (default: the scene's last frame)")
        ->type_name("T");
    command->add_option("--fps", options->range.fps, "Evaluations per second (default: the scene's frame rate)")
        ->type_name("F");
    command->add_option("--out", options->out, "The page to write (HTML)")
        ->type_name("FILE.html")
        ->required()
        ->check(nonEmptyPath());
    addPluginOption(*command, options->plugin);
    command->callback([&runner, options] {
        runner = [options] {
            writeView(*options);
            return 0;
        };
    });
}

}  // namespace qm_cli
