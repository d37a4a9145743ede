// quellomark export SCENE --out FILE: evaluates a scene (the handlers run) and bakes the motion of
// every item into glTF 2.0 (.gltf, .glb) or BVH.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands/command_options.h"
#include "cli/exchange/scene_export.h"
#include "cli/exchange/scene_import.h"
#include "cli/files/output_files.h"
#include "cli/session/host_session.h"
#include "cli/session/time_range.h"
#include "cli/text/command_error.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

// The option parser writes the command line straight into these fields; what is not given keeps
// its initial value, so a run without a job count uses one job.
struct ExportOptions {
    std::string scene;
    std::string out;
    TimeRangeOptions range;
    std::string plugin;
    unsigned jobs = 1;
};

enum class ExportFormat { Gltf, Glb, Bvh };

// Picks the format from the output's extension alone, ignoring case: walk.GLB gives Glb. A name
// with another extension or with none ends in a usage error, so no format is assumed.
ExportFormat exportFormat(const std::string& path) {
    std::string ext = standin::nativePath(path).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".gltf") return ExportFormat::Gltf;
    if (ext == ".glb") return ExportFormat::Glb;
    if (ext == ".bvh") return ExportFormat::Bvh;
    throw UsageError("--out: " + quotedName(path) + " is no .gltf, .glb or .bvh file");
}

// Bakes the scene into memory and turns it into one file. The checks that need no scene come
// first, so a wrong extension is reported before the plug-in is loaded or anything is evaluated.
void runExport(const ExportOptions& options) {
    if (!exchangeAvailable()) throw CommandError(kNoExportText);
    const ExportFormat format = exportFormat(options.out);
    standin::Host host;
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("scene file", options.scene);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile& file = outputs.add(options.out);

    openScene(host, options.scene);
    const EvaluationTimes planned = plannedTimes(options.range, host.scene());
    // A reference into planned, which has to stay alive until the report below has been printed.
    const std::vector<double>& times = planned.times;
    // The pre-roll carries the limbs' twist up to the first time, as the whole shot's run does.
    const BakedScene baked = bakeScene(host, planned, options.jobs);
    // Only the BVH writer is handed this list, so a glTF export prints no warnings from here.
    std::vector<std::string> warnings;
    file.write(format == ExportFormat::Bvh ? bvhText(baked, warnings) : gltfBytes(baked, format == ExportFormat::Glb));
    for (const std::string& warning : warnings)
        printWarning(warning);
    if (!outputs.usesStandardOutput()) {
        // BVH output is counted by its bones and glTF output by its items. With 20 items of which
        // 18 are bones, the line says 18 joints for BVH and 20 items for glTF.
        const std::size_t bones = static_cast<std::size_t>(
            std::count_if(baked.items.begin(), baked.items.end(), [](const BakedItem& item) { return item.bone; }));
        const std::size_t written = format == ExportFormat::Bvh ? bones : baked.items.size();
        // Reading the first and last time requires that the planned times are not empty.
        std::printf("exported %zu %s (%zu bones) at %zu times, %s s to %s s\n", written,
                    format == ExportFormat::Bvh ? "joints" : "items", bones, times.size(),
                    readable(times.front()).c_str(), readable(times.back()).c_str());
    }
    // Reached only when baking, writing and reporting have not thrown.
    outputs.commitAll();
    printWritten(file);
}

}  // namespace

void addExportCommand(CLI::App& app, CommandRunner& runner) {
    // Parsing happens after this function has returned and writes into the struct, so it is shared
    // with the runner instead of living on this stack.
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(
        "export", "Bake the motion of every item of a scene, solved limbs included, into glTF 2.0 or BVH");
    addSceneArgument(*command, options->scene);
    addOutputOption(*command, "--out", options->out, "Write the baked motion (.gltf, .glb or .bvh)")->required();
    addTimeRangeOptions(*command, options->range, Sampling::Rate);
    addPluginOption(*command, options->plugin);
    addJobsOption(*command, options->jobs);
    runWhenChosen(*command, runner, options, runExport);
}

}  // namespace qm_cli
