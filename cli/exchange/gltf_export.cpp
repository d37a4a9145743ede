// glTF 2.0 written with tinygltf.
#include <cstring>
#include <map>
#include <sstream>

#include <tiny_gltf.h>

#include "cli/exchange/scene_export.h"
#include "cli/text/command_error.h"

namespace qm_cli {

namespace {

constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;

// Packs float arrays end to end into one buffer, with one view and one accessor for each call of
// add. The constructor appends the buffer but add writes to buffer 0, so the model must hold no
// buffers before, and it must outlive the writer.
class BufferWriter {
public:
    explicit BufferWriter(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }
    // An accessor over the floats, `width` of them an element (1 scalar, 3 vector, 4 quaternion).
    int add(const std::vector<float>& values, int width, bool withBounds) {
        tinygltf::Buffer& buffer = model_.buffers[0];
        // The old size is where the new block starts, so it is read before the resize. Two times
        // fill bytes 0 to 7, and two translations after them start at 8 and take 24 bytes. With
        // floats alone in the buffer each offset stays a multiple of 4, as glTF asks of float
        // accessors.
        const std::size_t offset = buffer.data.size();
        buffer.data.resize(offset + values.size() * sizeof(float));
        std::memcpy(buffer.data.data() + offset, values.data(), values.size() * sizeof(float));
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = offset;
        view.byteLength = values.size() * sizeof(float);
        model_.bufferViews.push_back(view);
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size() - 1);
        accessor.componentType = kFloat;
        // The count is in elements, not floats: 6 floats of width 3 are 2 vectors.
        accessor.count = values.size() / static_cast<std::size_t>(width);
        accessor.type = width == 1 ? TINYGLTF_TYPE_SCALAR : (width == 3 ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_VEC4);
        // glTF requires min and max on the times of an animation sampler; for the outputs they are
        // optional.
        if (withBounds && !values.empty()) {
            accessor.minValues.assign(static_cast<std::size_t>(width), 0.0);
            accessor.maxValues.assign(static_cast<std::size_t>(width), 0.0);
            for (int c = 0; c < width; ++c) {
                // Component c sits at c, c + width, c + 2 * width and so on: for width 3,
                // component 1 is read from 1, 4 and 7. The bounds come from the stored floats, not
                // from the doubles they were rounded from, so they match the buffer exactly.
                double lo = values[static_cast<std::size_t>(c)], hi = lo;
                for (std::size_t i = static_cast<std::size_t>(c); i < values.size();
                     i += static_cast<std::size_t>(width)) {
                    lo = std::min(lo, double(values[i]));
                    hi = std::max(hi, double(values[i]));
                }
                accessor.minValues[static_cast<std::size_t>(c)] = lo;
                accessor.maxValues[static_cast<std::size_t>(c)] = hi;
            }
        }
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

private:
    tinygltf::Model& model_;
};

}  // namespace

std::string gltfBytes(const BakedScene& baked, bool binary) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "quellomark export";
    BufferWriter buffers(model);
    const std::vector<BakedItem>& items = baked.items;
    // All nodes exist before the loop, so a node's index is its item's index, and a parent can
    // take children whatever the order of the items.
    model.nodes.resize(items.size());
    tinygltf::Scene scene;
    // The key is an item index, or -1 for bones with no object above them. The map's order makes
    // the order of the skins repeatable, with -1 first.
    std::map<int, std::vector<int>> skins;  // the bones under each top bone's parent
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BakedItem& item = items[i];
        tinygltf::Node& node = model.nodes[i];
        node.name = item.name;
        if (!item.local.empty()) {
            // The first sample serves as the rest pose. With a single time it is the whole result,
            // as no animation is written then.
            const FileTransform& rest = item.local.front();
            node.translation = {rest.translation.x, rest.translation.y, rest.translation.z};
            // glTF stores quaternions as x, y, z, w, while Quaternion declares w first.
            node.rotation = {rest.rotation.x, rest.rotation.y, rest.rotation.z, rest.rotation.w};
            node.scale = {rest.scale.x, rest.scale.y, rest.scale.z};
        }
        if (item.parent >= 0) {
            model.nodes[static_cast<std::size_t>(item.parent)].children.push_back(static_cast<int>(i));
        } else {
            scene.nodes.push_back(static_cast<int>(i));
        }
        if (item.bone) {
            // Bones are listed in a skin of their owner (the first item above them that is no bone).
            int owner = item.parent;
            // With object 0, bone 1 under it and bone 2 under bone 1, both bones climb to owner 0
            // and share one skin.
            while (owner >= 0 && items[static_cast<std::size_t>(owner)].bone)
                owner = items[static_cast<std::size_t>(owner)].parent;
            skins[owner].push_back(static_cast<int>(i));
        }
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    for (const auto& [owner, joints] : skins) {
        tinygltf::Skin skin;
        skin.name = owner >= 0 ? items[static_cast<std::size_t>(owner)].name : "skeleton";
        skin.joints = joints;
        model.skins.push_back(skin);
    }

    // A single sample is a pose, which the nodes already hold.
    if (baked.times.size() > 1) {
        tinygltf::Animation animation;
        animation.name = "quellomark";
        // The scene's frame rate, which the times in single precision cannot say exactly.
        animation.extras = tinygltf::Value(tinygltf::Value::Object{{"fps", tinygltf::Value(baked.fps)}});
        std::vector<float> times;
        for (const double t : baked.times)
            times.push_back(static_cast<float>(t));  // the scene's own times
        // Every sampler refers to this one accessor of times, so each output must have one key for
        // each time. bakeScene sizes local that way.
        const int input = buffers.add(times, 1, true);
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::vector<float> translation, rotation, scale;
            for (const FileTransform& f : items[i].local) {
                translation.insert(translation.end(),
                                   {float(f.translation.x), float(f.translation.y), float(f.translation.z)});
                // bakeScene has already put neighbouring quaternions on the same side, so blending
                // their components takes the short way.
                rotation.insert(rotation.end(),
                                {float(f.rotation.x), float(f.rotation.y), float(f.rotation.z), float(f.rotation.w)});
                scale.insert(scale.end(), {float(f.scale.x), float(f.scale.y), float(f.scale.z)});
            }
            // A braced list is evaluated from left to right, so the blocks lie in the buffer as
            // translation, rotation, scale for each item.
            const std::pair<const char*, int> outputs[] = {{"translation", buffers.add(translation, 3, false)},
                                                           {"rotation", buffers.add(rotation, 4, false)},
                                                           {"scale", buffers.add(scale, 3, false)}};
            for (const auto& [path, output] : outputs) {
                tinygltf::AnimationSampler sampler;
                sampler.input = input;
                sampler.output = output;
                sampler.interpolation = "LINEAR";
                animation.samplers.push_back(sampler);
                tinygltf::AnimationChannel channel;
                // A channel finds its sampler by position, so the sampler is pushed first. Item
                // 2's three samplers are 6, 7 and 8.
                channel.sampler = static_cast<int>(animation.samplers.size() - 1);
                channel.target_node = static_cast<int>(i);
                channel.target_path = path;
                animation.channels.push_back(channel);
            }
        }
        model.animations.push_back(animation);
    }
    model.buffers[0].uri.clear();
    // Without an animation nothing was added, and glTF allows no buffer of zero length. No view
    // refers to it then, so it can be dropped.
    if (model.buffers[0].data.empty()) model.buffers.clear();

    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    // The last two arguments are pretty printing and binary: a .gltf is indented text with the
    // buffer embedded as base64, a .glb carries it in its binary chunk.
    if (!writer.WriteGltfSceneToStream(&model, stream, !binary, binary))
        throw CommandError("the glTF file cannot be written");
    return stream.str();
}

}  // namespace qm_cli
