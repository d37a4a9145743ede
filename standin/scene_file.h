// Scene files: JSON documents (docs/scene-format.md) read into a Scene and written from one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
    // For writing: the data where the host keeps it, written instead of `data` (no copy made).
    const DataStream* kept = nullptr;
    bool operator==(const StoredInstance&) const = default;
};

struct SceneDocument {
    Scene scene;
    std::vector<StoredInstance> instances;  // in file order: item by item, then as listed
};

// The largest scene file the loader takes, in bytes: a quarter of the memory the process may have
// (the physical memory, or less where the address space or a limit the user set is smaller). It is
// checked from the file's size before any reading; the writer writes nothing larger.
inline constexpr std::uint64_t kMemoryPerSceneFileByte = 4;
std::uint64_t sceneFileByteLimit();
// "larger than N bytes, ...": why a file over that limit is refused.
std::string sceneFileTooLargeText(std::uint64_t limit);
// Spare bytes a scene text read from a file keeps after its end, for the SIMD parser.
inline constexpr std::size_t kSceneTextPadding = 64;

// How a document is parsed: by the SIMD parser where the build has it, falling back to the general
// one for any text the first does not take (each error is then found and placed by the general
// parser, with its line and column); or by the general parser alone.
enum class SceneParser { Fastest, General };

// Told now and then how far a reading or a writing is, from 0 to 1, on the thread that does it.
using SceneFileProgress = std::function<void(double)>;

// Parses and checks a whole document. On success fills out; on failure leaves out as it was and
// sets error to one line naming the JSON path of the first bad value, e.g.
// `/items/3/parent: no item named "Forearm"`.
bool parseScene(const std::string& text, SceneDocument& out, std::string& error,
                SceneParser parser = SceneParser::Fastest);
// The same, letting the text go as soon as it has been parsed, before the scene is made.
bool parseScene(std::string&& text, SceneDocument& out, std::string& error, const SceneFileProgress& progress = {});
// The same for a text read by readSceneText (scene_file_text.h).
class SceneText;
bool parseScene(SceneText&& text, SceneDocument& out, std::string& error, const SceneFileProgress& progress = {});

// Where written scene text goes, a piece at a time; false stops the writing.
using SceneTextSink = std::function<bool(std::string_view)>;
// Writes the document text of a scene and its instances to sink, a piece at a time; key values
// travel to the bit. Returns the number of bytes of the whole text. Once that passes maxBytes
// nothing more goes to the sink (the rest is only counted); when the sink refuses a piece,
// returns at once with sinkRefused set.
std::uint64_t writeScene(const Scene& scene, const std::vector<StoredInstance>& instances, const SceneTextSink& sink,
                         std::uint64_t maxBytes, bool& sinkRefused, const SceneFileProgress& progress = {});
// The whole text at once.
std::string writeScene(const Scene& scene, const std::vector<StoredInstance>& instances);

bool readTextFile(const std::string& path, std::string& text, std::string& error);
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace standin
