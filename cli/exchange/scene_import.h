// A rigger's file (glTF 2.0, FBX, BVH, Collada) read into a scene of the stand-in host: every node
// an item with its name and parent, joints as bones with their rest lengths, one clip's keys in
// the host's axes and angles.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/scene.h"

namespace qm_cli {

// False in a build without the file readers (the Win32 build).
bool exchangeAvailable();
inline constexpr const char* kNoImportText = "this build of quellomark cannot import (it has no assimp)";
inline constexpr const char* kNoExportText = "this build of quellomark cannot export (it has no tinygltf)";

struct ImportRequest {
    std::string path;
    std::optional<std::string> clip;  // by its listed name; none: the first
    std::optional<double> fps;  // replaces the rate the file gives or implies
};

struct ImportReport {
    std::string format;  // "glTF 2.0", "FBX", "BVH", "Collada"
    std::size_t items = 0;
    std::size_t joints = 0;
    std::size_t keys = 0;
    std::vector<std::string> clips;  // every clip of the file, as --clip names them
    std::optional<std::size_t> clip;  // the one read
    double fps = 30.0;
    bool fpsFromFile = false;
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    std::vector<std::string> ownersAdded;  // objects made to own skeletons that stand at the top
    std::vector<std::string> restFromEndSite;  // leaf joints whose length is their end site's
    std::vector<std::string> restFromParent;  // leaf joints that took their parent's length
    std::size_t steppedChannels = 0;
    std::vector<std::string> dropped;  // "3 meshes", "1 skin", ...
};

struct ImportedScene {
    standin::Scene scene;
    ImportReport report;
};

// Throws CommandError with one line that says what is wrong with the file.
ImportedScene importScene(const ImportRequest& request);

}  // namespace qm_cli
