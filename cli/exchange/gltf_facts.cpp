/*
 * Reads a glTF file whole, unwraps the JSON if the file is binary, and walks the parsed document
 * for facts about its skins, morph targets and animations. The buffers are not decoded, since
 * these facts all stand in the JSON. Sections that are missing or of the wrong type are passed
 * over, as are indices that point nowhere, while a file that cannot be parsed or needs unsupported
 * features throws CommandError. Nodes are reported by name, so nodeName must give the names assimp
 * gives or the facts will not match the imported nodes.
 */
#include "cli/exchange/gltf_facts.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/text/command_error.h"
#include "standin/native_path.h"

namespace qm_cli {

namespace {

using Json = nlohmann::json;

// Goes from the highest byte down, so the result does not depend on the machine's byte order: 2C
// 01 00 00 gives 300. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
// The caller makes sure that four bytes exist at the position.
std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The JSON text of a .gltf, or of the first chunk of a .glb (its header and chunk lengths checked
// against the file's length, which is how a cut-off download shows).
std::string gltfJsonText(const std::string& path, const std::string& bytes) {
    // Anything without the binary mark is taken as JSON text, and the parser decides later whether
    // it is.
    if (bytes.size() < 4 || bytes.compare(0, 4, "glTF") != 0) return bytes;
    // 12 bytes of file header and 8 of chunk header, which covers all the fields read below.
    if (bytes.size() < 20) throw CommandError(path + ": the binary glTF file is cut off in its header");
    const std::uint32_t version = littleEndian32(bytes, 4);
    const std::uint32_t length = littleEndian32(bytes, 8);
    if (version != 2)
        throw CommandError(path + ": a binary glTF file of version " + std::to_string(version) + ", not 2");
    // Only a file shorter than its header says is refused; extra bytes after that length are
    // accepted.
    if (length > bytes.size()) {
        throw CommandError(path + ": the binary glTF file is cut off (" + std::to_string(bytes.size()) +
                           " bytes of the " + std::to_string(length) + " its header gives)");
    }
    const std::uint32_t jsonLength = littleEndian32(bytes, 12);
    if (littleEndian32(bytes, 16) != 0x4E4F534Au || std::size_t{jsonLength} > length - 20)
        throw CommandError(path + ": the binary glTF file has no JSON chunk where its header says");
    return bytes.substr(20, jsonLength);
}

// assimp names an unnamed node by its place in the file.
std::string nodeName(const Json& nodes, std::size_t index) {
    // The index must be in range, which callers ensure with validIndex. An empty name counts as no
    // name, so node 3 becomes "nodes[3]" in both cases.
    const Json& node = nodes[index];
    if (node.contains("name") && node["name"].is_string() && !node["name"].get<std::string>().empty())
        return node["name"].get<std::string>();
    return "nodes[" + std::to_string(index) + "]";
}

// Returns count itself for a value that is no usable index, so callers test for less than count.
// With 5 nodes, 4 gives 4, while 5, -1, 1.5 and a string give 5. The comparison is made in 64
// bits, before the value is narrowed to size_t.
std::size_t validIndex(const Json& value, std::size_t count) {
    if (!value.is_number_unsigned()) return count;
    const auto index = value.get<std::uint64_t>();
    return index < count ? static_cast<std::size_t>(index) : count;
}

}  // namespace

GltfFacts readGltfFacts(const std::string& path) {
    // Binary mode keeps line ends untranslated, so the byte count can be compared with the length
    // in a .glb header.
    std::ifstream in(standin::nativePath(path), std::ios::binary);
    if (!in) throw CommandError(path + ": cannot be read");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // With exceptions off, bad JSON comes back as a discarded value, which is reported below with
    // the path.
    const Json file = Json::parse(gltfJsonText(path, bytes), nullptr, false);
    if (file.is_discarded() || !file.is_object())
        throw CommandError(path + ": not a glTF file (its JSON does not parse)");

    GltfFacts facts;
    // Has to be a named value, because nodes may refer to it until the function ends.
    const Json empty = Json::array();
    const Json& nodes = file.contains("nodes") && file["nodes"].is_array() ? file["nodes"] : empty;
    if (file.contains("extensionsRequired") && file["extensionsRequired"].is_array()) {
        for (const Json& extension : file["extensionsRequired"]) {
            // Draco and the like compress meshes, which are not imported; others change the nodes.
            const std::string name = extension.is_string() ? extension.get<std::string>() : "";
            // The material extensions are accepted by prefix: rfind from position 0 matches only
            // at the start of the name.
            if (name != "KHR_draco_mesh_compression" && name != "EXT_meshopt_compression" &&
                name != "KHR_mesh_quantization" && name != "KHR_texture_transform" &&
                name.rfind("KHR_materials_", 0) != 0)
                throw CommandError(path + ": unsupported: the file requires the extension \"" + name + "\"");
        }
    }
    if (file.contains("skins") && file["skins"].is_array()) {
        // Counts each entry, even one without a list of joints.
        facts.skins = file["skins"].size();
        for (const Json& skin : file["skins"]) {
            if (!skin.contains("joints") || !skin["joints"].is_array()) continue;
            for (const Json& joint : skin["joints"]) {
                const std::size_t index = validIndex(joint, nodes.size());
                // A set, so a joint shared by two skins is kept once, and so are two joints with
                // the same name.
                if (index < nodes.size()) facts.joints.insert(nodeName(nodes, index));
            }
        }
    }
    if (file.contains("meshes") && file["meshes"].is_array()) {
        for (const Json& mesh : file["meshes"]) {
            if (!mesh.contains("primitives") || !mesh["primitives"].is_array()) continue;
            // Targets are added up over primitives, not meshes: a mesh of two primitives with 3
            // targets each adds 6.
            for (const Json& primitive : mesh["primitives"])
                if (primitive.contains("targets") && primitive["targets"].is_array())
                    facts.morphTargets += primitive["targets"].size();
        }
    }
    if (file.contains("animations") && file["animations"].is_array()) {
        const Json& animations = file["animations"];
        // The position in the file is the key in fps and stepped, so an animation that is skipped
        // does not shift the numbers of those after it.
        for (std::size_t a = 0; a < animations.size(); ++a) {
            const Json& animation = animations[a];
            // Reads back the rate that gltfBytes writes. This comes before the checks on channels,
            // so the rate is kept even if they fail.
            if (animation.contains("extras") && animation["extras"].is_object() &&
                animation["extras"].contains("fps") && animation["extras"]["fps"].is_number())
                facts.fps[a] = animation["extras"]["fps"].get<double>();
            if (!animation.contains("channels") || !animation.contains("samplers")) continue;
            const Json& samplers = animation["samplers"];
            if (!samplers.is_array() || !animation["channels"].is_array()) continue;
            for (const Json& channel : animation["channels"]) {
                if (!channel.contains("sampler") || !channel.contains("target")) continue;
                const std::size_t sampler = validIndex(channel["sampler"], samplers.size());
                const Json& target = channel["target"];
                // glTF lets a channel leave out its target node; such a channel moves nothing here
                // and is passed over.
                if (sampler >= samplers.size() || !target.contains("node") || !target.contains("path")) continue;
                const std::size_t node = validIndex(target["node"], nodes.size());
                if (node >= nodes.size() || !target["path"].is_string()) continue;
                const std::string targetPath = target["path"].get<std::string>();
                const Json& s = samplers[sampler];
                // LINEAR is the glTF default when a sampler names no interpolation.
                const std::string mode = s.contains("interpolation") && s["interpolation"].is_string()
                                             ? s["interpolation"].get<std::string>()
                                             : "LINEAR";
                // Weights drive morph targets rather than a node's transform, so a cubic spline on
                // them does not stop the import.
                if (mode == "CUBICSPLINE" && targetPath != "weights") {
                    throw CommandError(path + ": unsupported: animation " + std::to_string(a) + " moves node \"" +
                                       nodeName(nodes, node) +
                                       "\" with a cubic spline sampler, whose tangents cannot be imported");
                }
                // Recorded for each channel, so two channels that share a stepped sampler make two
                // entries. A channel without an entry is not stepped.
                if (mode == "STEP") facts.stepped.insert({a, nodeName(nodes, node), targetPath});
            }
        }
    }
    return facts;
}

}  // namespace qm_cli
