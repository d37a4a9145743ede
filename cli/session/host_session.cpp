#include "cli/session/host_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "cli/session/driver_sources.h"
#include "cli/text/command_error.h"
#include "cli/text/help_text.h"
#include "cli/session/handler_instances.h"
#include "cli/session/instance_diagnosis.h"
#include "cli/session/instance_settings.h"
#include "cli/text/name_text.h"
#include "cli/text/progress_bar.h"
#include "cli/files/native_system.h"
#include "cli/session/plugin_crash_report.h"
#include "host/motion_handler.h"
#include "standin/native_path.h"
#include "standin/scene_file.h"

namespace qm_cli {

namespace {

void printLoadWarnings(const standin::Host& host, const std::string& name) {
    for (const std::string& warning : host.loadWarnings())
        printWarning(name + ": " + warning);
}

// Reads a stream that cannot be measured first to its end, or until it is past the largest scene
// file, which loading then refuses by its size.
bool readStream(std::FILE* in, std::string& text) {
    char buffer[1 << 16];
    for (std::size_t n;
         text.size() <= standin::sceneFileByteLimit() && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, n);
    return !std::ferror(in);
}

// A file behind a folder the user may not search is there all the same: only a missing file is
// said to be missing, any other failure to look at it gives the system's reason.
std::filesystem::file_status reachableStatus(const std::string& path, const std::string& role) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(standin::nativePath(path), ec);
    if (status.type() == fs::file_type::not_found) throw CommandError(role + " " + path + " does not exist");
    if (ec) throw CommandError("cannot read " + role + " " + path + ": " + ec.message());
    return status;
}

}  // namespace

std::string withPath(const std::string& path, const std::string& message) {
    if (message.find(path) != std::string::npos) return message;
    return path + ": " + message;
}

void printWarning(const std::string& text) {
    std::fprintf(stderr, "quellomark: warning: %s\n", escapedControls(text).c_str());
}

std::string readInputText(const std::string& path, const std::string& role) {
    std::string text;
    if (path == "-") {
        if (!readStream(stdin, text)) throw CommandError("cannot read the " + role + " from standard input");
        return text;
    }
    namespace fs = std::filesystem;
    const fs::file_status status = reachableStatus(path, role);
    if (fs::is_directory(status)) throw CommandError(role + " " + path + " is a directory");
    if (fs::is_fifo(status) || fs::is_character_file(status)) {
        // A named pipe or the shell's <(...): read as it comes, as standard input is.
        std::FILE* in = openStream(path, "rb");
        if (!in) throw CommandError(path + ": cannot open: " + std::strerror(errno));
        const bool read = readStream(in, text);
        std::fclose(in);
        if (!read) throw CommandError(path + ": cannot read: " + std::strerror(errno));
        return text;
    }
    std::string error;
    if (!standin::readTextFile(path, text, error)) throw CommandError(withPath(path, error));
    return text;
}

void openPlugin(standin::Host& host, const std::string& path) {
    namespace fs = std::filesystem;
    // The host loads a library from a file, as the animation host does.
    if (path == "-") throw CommandError("a plug-in file cannot be read from standard input; name its file");
    if (fs::is_regular_file(reachableStatus(path, "plug-in file"))) {
        // A file the user may not read would otherwise be taken by the loader for an empty one.
        std::FILE* in = openStream(path, "rb");
        if (!in) throw CommandError("cannot read plug-in file " + path + ": " + std::strerror(errno));
        std::fclose(in);
    }
    std::string error;
    const PluginCrashReport crashReport(path);
    if (!host.loadPlugin(path, error)) throw CommandError(withPath(path, error));
    if (!host.hasServer(HOST_MOTION_HANDLER_CLASS, kHandlerServer))
        throw CommandError(path + ": the plug-in offers no " HOST_MOTION_HANDLER_CLASS " named \"" +
                           std::string(kHandlerServer) + "\"");
    // Activated now, before any output's temporary file exists: a plug-in that crashes while it
    // starts leaves nothing behind.
    if (!host.activateHandler(kHandlerServer, error)) throw CommandError(withPath(path, error));
}

namespace {

// The load's warnings, and what the command makes of the loaded instances' settings.
void afterLoading(standin::Host& host, const std::string& name) {
    printLoadWarnings(host, name);
    // A channel a driver names may be made later (the solver makes its group when it binds), an
    // item not: a misspelt item leaves the channel undriven for good.
    for (const LostDriver& lost : lostDrivers(host.scene(), host.scene().items()))
        if (lost.itemMissing) printWarning(name + ": " + lostDriverText(host.scene(), lost));
    for (const HandlerInstance& instance : handlerInstances(host)) {
        const std::string problem = blockLayoutProblem(host, instance);
        if (!problem.empty()) printWarning(name + ": " + quotedName(instanceLabel(instance)) + ": " + problem);
        for (const DroppedSetting& dropped : droppedSettings(host, instance.id))
            printWarning(name + ": " + quotedName(instanceLabel(instance)) + ": " + droppedSettingText(dropped));
        settleLoadedSettings(host, instance.id);
    }
}

// Loads the text (a std::string or a standin::SceneText), with a progress bar when labelled.
template <typename Text>
void loadText(standin::Host& host, Text&& text, const std::string& name, const std::string& progressLabel) {
    std::string error;
    std::optional<ProgressBar> bar;
    if (!progressLabel.empty()) bar.emplace(progressLabel);
    const standin::SceneFileProgress progress = [&](double done) { bar->updateShare(done); };
    const bool loaded =
        host.loadSceneText(std::forward<Text>(text), error, bar ? progress : standin::SceneFileProgress{});
    bar.reset();
    if (!loaded) throw CommandError(name + ": " + error);
    afterLoading(host, name);
}

}  // namespace

void openScene(standin::Host& host, const std::string& path, const std::string& progressLabel) {
    namespace fs = std::filesystem;
    if (path != "-" && fs::is_regular_file(reachableStatus(path, "scene file"))) {
        // A file is read by the host's own reading, on several threads for a large one.
        standin::SceneText text;
        std::string error;
        if (!standin::readSceneText(path, text, error)) throw CommandError(withPath(path, error));
        loadText(host, std::move(text), path, progressLabel);
        return;
    }
    openSceneText(host, readInputText(path, "scene file"), path == "-" ? "standard input" : path, progressLabel);
}

void openSceneText(standin::Host& host, std::string text, const std::string& name, const std::string& progressLabel) {
    loadText(host, std::move(text), name, progressLabel);
}

standin::ItemId requireItem(const standin::Scene& scene, const std::string& name) {
    const standin::ItemId item = scene.findItem(name);
    if (item != standin::kNone) return item;
    std::vector<std::string> names;
    for (const standin::ItemId each : scene.items())
        names.push_back(scene.name(each));
    const std::string nearest = nearestName(name, names);
    throw CommandError("the scene has no item named " + quotedName(name) +
                       (nearest.empty() ? std::string() : "; did you mean " + quotedName(nearest) + "?"));
}

std::string savedSceneText(standin::Host& host) {
    std::string text;
    std::string error;
    if (!host.saveSceneText(text, error)) throw CommandError("cannot save the scene: " + error);
    return text;
}

void saveSceneTo(standin::Host& host, OutputFile& file, const std::string& progressLabel) {
    std::string error;
    std::optional<ProgressBar> bar;
    if (!progressLabel.empty()) bar.emplace(progressLabel);
    const standin::SceneFileProgress progress = [&](double done) { bar->updateShare(done); };
    const bool saved = host.saveScene(
        [&](std::string_view piece) {
            file.write(piece);
            return true;
        },
        error, bar ? progress : standin::SceneFileProgress{});
    bar.reset();
    if (!saved) throw CommandError("cannot save the scene: " + error);
}

}  // namespace qm_cli
