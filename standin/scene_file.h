// Scene files: JSON documents (docs/scene-format.md) read into a Scene and written from one.
#pragma once

#include <string>
#include <vector>

#include "standin/scene.h"
#include "standin/scene_types.h"

namespace standin {

// A plug-in instance as the file stores it.
struct StoredInstance {
    ItemId item = kNone;
    std::string className;  // "ItemMotionHandler"
    std::string serverName;  // e.g. "Quellomark"
    DataStream data;
    bool operator==(const StoredInstance&) const = default;
};

struct SceneDocument {
    Scene scene;
    std::vector<StoredInstance> instances;  // in file order: item by item, then as listed
};

inline constexpr std::size_t kMaxSceneFileBytes = 256u * 1024u * 1024u;

// Parses and checks a whole document. On success fills out; on failure leaves out as it was and
// sets error to one line naming the JSON path of the first bad value, e.g.
// `/items/3/parent: no item named "Forearm"`.
bool parseScene(const std::string& text, SceneDocument& out, std::string& error);
// The document text of a scene and its instances; key values travel to the bit.
std::string writeScene(const Scene& scene, const std::vector<StoredInstance>& instances);

bool readTextFile(const std::string& path, std::string& text, std::string& error);
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace standin
