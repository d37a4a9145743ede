/*
 * Gives the demonstration scene's text from the copy embedded in the program, and reads the source
 * file only when that copy is empty.
 */
#include "cli/demo_scene.h"

#include "cli/command_error.h"
#include "standin/scene_file.h"

namespace qm_cli {

std::string demoSceneText() {
    const std::string_view embedded = embeddedDemoScene();
    if (!embedded.empty()) return std::string(embedded);
    std::string text;
    std::string error;
    if (!standin::readTextFile(QM_DEMO_SCENE_SOURCE, text, error))
        throw CommandError("the demonstration scene was not built in and cannot be read: " + error);
    return text;
}

}  // namespace qm_cli
