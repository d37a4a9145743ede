/*
 * Supplies the text of the demonstration scene and tells whether a file is that scene. The text
 * comes from the program itself when embedded, otherwise from a source file. Files are compared by
 * their items' names in order, not byte by byte, so a copy with other changes still counts.
 */
#include "cli/session/demo_scene.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/text/command_error.h"
#include "cli/files/native_system.h"
#include "standin/scene_file.h"

namespace qm_cli {

namespace {

// A baked demonstration scene is some hundred kilobytes; anything far larger is another file.
constexpr off_t kLargestDemoScene = off_t{64} << 20;

// The item names of a Quellomark scene's text, in order; nothing when the text is no such scene.
std::optional<std::vector<std::string>> sceneItemNames(const std::string& text) {
    // With exceptions off, text that does not parse gives a discarded value, which the object test
    // below turns away.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || document.value("format", nlohmann::json()) != "quellomark-scene") return std::nullopt;
    std::vector<std::string> names;
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array()) return names;
    for (const nlohmann::json& item : *items) {
        const auto name = item.is_object() ? item.find("name") : item.end();
        // An item without a usable name still takes a place, so the lists differ when the number
        // of items does.
        names.push_back(name != item.end() && name->is_string() ? name->get<std::string>() : std::string());
    }
    return names;
}

}  // namespace

std::string demoSceneText() {
    const std::string_view embedded = embeddedDemoScene();
    if (!embedded.empty()) return std::string(embedded);
    std::string text;
    std::string error;
    if (!standin::readTextFile(QM_DEMO_SCENE_SOURCE, text, error))
        throw CommandError("the demonstration scene was not built in and cannot be read: " + error);
    return text;
}

bool isDemoScene(const std::string& path) {
    struct stat st {};
    if (statPath(path, st) != 0 || st.st_size > kLargestDemoScene) return false;
    std::string text;
    std::string error;
    if (!standin::readTextFile(path, text, error)) return false;
    const auto names = sceneItemNames(text);
    // `names` is tested first because two empty optionals compare equal.
    return names && names == sceneItemNames(demoSceneText());
}

}  // namespace qm_cli
