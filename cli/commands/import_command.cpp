// quellomark import FILE --save SCENE: reads a rigger's skeleton and motion (glTF 2.0, FBX, BVH,
// Collada) into a scene of the stand-in host and reports what it read and what it left out.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands/command_options.h"
#include "cli/exchange/scene_import.h"
#include "cli/files/output_files.h"
#include "cli/session/host_session.h"
#include "cli/text/command_error.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "standin/scene_file.h"

namespace qm_cli {

namespace {

struct ImportOptions {
    std::string file;
    std::string save;
    std::string clip;
    // Unset means that no rate was asked for, which the import and the report both treat
    // differently from a given number.
    std::optional<double> fps;
    std::string plugin;
};

// Joins names with a comma and a blank, so the names a and b, quoted, give "a", "b". An empty list
// gives empty text, which is why the report tests a list for emptiness before it prints a line
// with it.
std::string joined(const std::vector<std::string>& names, bool quoted) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + (quoted ? quotedName(name) : name);
    return text;
}

// Prints what the import found. The lines on stepped channels, added owners and rest lengths
// appear only when there is something to tell, while the line on what was dropped is printed in
// either case, with "nothing" for an empty list.
void printImportReport(const ImportOptions& options, const ImportReport& report) {
    std::printf("read %s (%s)\n", quotedName(options.file).c_str(), report.format.c_str());
    std::printf("items: %zu, joints: %zu, keys: %zu\n", report.items, report.joints, report.keys);
    if (report.clips.empty()) {
        std::printf("clip: none (the file holds no motion: the rest pose at frame 0)\n");
    } else {
        // The report's clip is an index into its list of clips and is read without a test, so it
        // must be set and in range whenever that list is not empty.
        std::printf("clip: %s (the file has %zu: %s)\n", quotedName(report.clips[*report.clip]).c_str(),
                    report.clips.size(), joined(report.clips, true).c_str());
    }
    // The source of the rate is decided in this order: the file, then the option, then the spacing
    // of the keys. The option is therefore named only when the report does not say that the rate
    // came from the file.
    std::printf("frame rate: %s fps (%s), frames %d to %d\n", shortest(report.fps).c_str(),
                report.fpsFromFile ? "the file's" : (options.fps ? "--fps" : "from the keys' spacing, else 30"),
                report.firstFrame, report.lastFrame);
    if (report.steppedChannels > 0) std::printf("stepped channels: %zu\n", report.steppedChannels);
    if (!report.ownersAdded.empty())
        std::printf("owner objects added for skeletons at the top: %s\n", joined(report.ownersAdded, true).c_str());
    if (!report.restFromEndSite.empty())
        std::printf("rest lengths from end sites: %zu joints\n", report.restFromEndSite.size());
    if (!report.restFromParent.empty())
        std::printf("leaf joints with their parent's rest length: %s\n", joined(report.restFromParent, true).c_str());
    std::printf("dropped: %s\n", report.dropped.empty() ? "nothing" : joined(report.dropped, false).c_str());
}

// Reads the file into a scene in memory, writes that scene and then reports. The import comes
// before the write, so a file that cannot be read ends the command with nothing written to the
// output.
void runImport(const ImportOptions& options) {
    if (!exchangeAvailable()) throw CommandError(kNoImportText);
    standin::Host host;
    openPlugin(host, options.plugin);
    OutputSet outputs;
    outputs.addInput("imported file", options.file);
    outputs.addInput("plug-in file", options.plugin);
    OutputFile& sceneFile = outputs.add(options.save);

    ImportRequest request;
    request.path = options.file;
    // Left unset when no clip was named, so that the importer sees a missing choice and not a clip
    // whose name is empty.
    if (!options.clip.empty()) request.clip = options.clip;
    request.fps = options.fps;
    const ImportedScene imported = importScene(request);
    sceneFile.write(standin::writeScene(imported.scene, {}));
    // When the scene itself goes to standard output, the report would be mixed into it and is left
    // out.
    if (!outputs.usesStandardOutput()) printImportReport(options, imported.report);
    outputs.commitAll();
    printWritten(sceneFile);
}

}  // namespace

void addImportCommand(CLI::App& app, CommandRunner& runner) {
    // The parser keeps references to these fields until the command line is read, after this
    // function has ended; sharing the struct with the runner keeps them valid.
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command =
        app.add_subcommand("import", "Read a skeleton and its motion from glTF 2.0, FBX, BVH or Collada into a scene");
    command->add_option("FILE", options->file, "The file to read (.gltf, .glb, .fbx, .bvh, .dae)")
        ->required()
        ->check(nonEmptyPath());
    addOutputOption(*command, "--save", options->save, "Write the scene")->required();
    command->add_option("--clip", options->clip, "The clip to read (default: the first)")->type_name("NAME");
    command->add_option("--fps", options->fps, "The scene's frame rate (default: the file's)")->type_name("F");
    addPluginOption(*command, options->plugin);
    runWhenChosen(*command, runner, options, runImport);
}

}  // namespace qm_cli
