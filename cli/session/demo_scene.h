// The demonstration rig's scene text.
#pragma once

#include <string>
#include <string_view>

namespace qm_cli {

inline constexpr const char* kDemoSceneName = "demo_arm.json";

// The scene embedded at build time (empty when the build found none).
std::string_view embeddedDemoScene();
// The embedded scene, or the source tree's file when none was embedded. Throws CommandError.
std::string demoSceneText();
// Whether the file at path is a scene that `demo` wrote: a Quellomark scene whose items are the
// demonstration arm's, by name and in order.
bool isDemoScene(const std::string& path);

}  // namespace qm_cli
