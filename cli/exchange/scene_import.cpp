/*
 * Reads a glTF, FBX, BVH or Collada file through assimp and rebuilds it as a scene of items, bones
 * and keys, with a report of what was read, assumed or dropped. The import runs as passes over one
 * list of nodes that keeps parents before children, so a node can look up its parent's item and
 * owner by index. The frame rate has to be settled before the keys, because key times are snapped
 * to its frames, and the frame range comes last, from the times noted while keying. Channels, skin
 * joints, cameras and lights are matched to nodes by name, so nodes that share a name share those
 * matches.
 */
#include "cli/exchange/scene_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include "cli/exchange/gltf_facts.h"
#include "cli/exchange/host_axes.h"
#include "cli/text/command_error.h"
#include "standin/native_path.h"

namespace qm_cli {

bool exchangeAvailable() { return true; }

namespace {

enum class Format { Gltf, Fbx, Bvh, Collada };

// The result keeps its dot: "Walk.FBX" gives ".fbx". A path without an extension gives an empty
// string, which formatOf refuses.
std::string lowerExtension(const std::string& path) {
    std::string ext = standin::nativePath(path).extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Goes by the extension alone. importScene calls it before it looks for the file, so an unknown
// extension is reported even where no such file exists.
Format formatOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".gltf" || ext == ".glb") return Format::Gltf;
    if (ext == ".fbx") return Format::Fbx;
    if (ext == ".bvh") return Format::Bvh;
    if (ext == ".dae" || ext == ".zae") return Format::Collada;
    throw CommandError(path + ": not a file quellomark imports (.gltf, .glb, .fbx, .bvh, .dae)");
}

const char* formatName(Format format) {
    switch (format) {
        case Format::Gltf:
            return "glTF 2.0";
        case Format::Fbx:
            return "FBX";
        case Format::Bvh:
            return "BVH";
        case Format::Collada:
            return "Collada";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new format lacks its case.
    return "";
}

// A clip without a name is numbered from 1, so index 0 becomes "clip 1". The request's clip is
// compared with these labels, which lets a nameless clip be chosen too.
std::string clipLabel(const aiAnimation& animation, std::size_t index) {
    const std::string name = animation.mName.C_Str();
    return name.empty() ? "clip " + std::to_string(index + 1) : name;
}

// assimp compares within a small tolerance, so rounding in the matrix does not make a root count
// as moved.
bool isIdentity(const aiMatrix4x4& m) { return m.IsIdentity(); }

// One node of the file in the parents-first list: parent is below the entry's own index, or -1 at
// the top. An entry is never both a joint and an end site.
struct NodeEntry {
    const aiNode* node = nullptr;
    int parent = -1;  // index into the entries
    bool joint = false;
    bool endSite = false;  // a BVH end site: its parent's length, no item
};

// Each component is widened before it is multiplied, so the squares are not rounded to single
// precision.
double vectorLength(const aiVector3D& v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// assimp takes an FBX node's matrix apart into scale, rotation and translation in single
// precision, which leaves scales such as 0.99999982 on bones that have none; a scale within a few
// single-precision steps of 1 is 1.
double scaleValue(ai_real value) { return std::abs(double(value) - 1.0) < 1e-6 ? 1.0 : double(value); }

// A node's own transform in the host's axes, which importScene keys wherever the chosen clip has
// no channel for it.
struct Rest {
    standin::Vec3 position;
    standin::Vec3 rotation;
    standin::Vec3 scale{1.0, 1.0, 1.0};
};

// Decompose fills its arguments in the order scale, rotation, position. Position and rotation are
// converted to the host's axes; the scale is taken component by component, with only the snap to
// 1.
Rest restOf(const aiMatrix4x4& m) {
    aiVector3D scale, position;
    aiQuaternion rotation;
    m.Decompose(scale, rotation, position);
    Rest rest;
    rest.position = fileToHostPoint({position.x, position.y, position.z});
    rest.rotation = fileRotationToHpb({rotation.w, rotation.x, rotation.y, rotation.z});
    rest.scale = {scaleValue(scale.x), scaleValue(scale.y), scaleValue(scale.z)};
    return rest;
}

}  // namespace

// Everything is built in a local result that is returned at the end, so a throw on the way leaves
// the caller no half-made scene. A bad requested rate throws UsageError; trouble with the file
// throws CommandError.
ImportedScene importScene(const ImportRequest& request) {
    const std::string& path = request.path;
    // The isfinite test is needed for NaN, which compares false with both limits and would pass
    // them.
    if (request.fps && (!std::isfinite(*request.fps) || *request.fps <= 0.0 || *request.fps > standin::kMaxFps))
        throw UsageError("--fps must be a number in (0, " + std::to_string(static_cast<int>(standin::kMaxFps)) + "]");
    const Format format = formatOf(path);
    std::error_code code;
    // The overload with an error code does not throw: a folder, or a path that cannot be queried,
    // gives false and ends in the same message.
    if (!std::filesystem::is_regular_file(standin::nativePath(path), code)) throw CommandError(path + ": no such file");
    GltfFacts gltf;
    if (format == Format::Gltf) gltf = readGltfFacts(path);

    // The importer owns the aiScene and frees it when it goes out of scope. The node, channel and
    // clip pointers kept below are therefore good only inside this function, and the result must
    // hold copies.
    Assimp::Importer importer;
    // One item for each node of the file: the helper nodes assimp would make of an FBX node's
    // pivots and offsets are folded into its transform.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // The 0 asks for no post-processing, so assimp does not merge or rearrange nodes and meshes
    // after reading.
    const aiScene* scene = importer.ReadFile(standin::nativePath(path).string(), 0);
    if (scene == nullptr) {
        // Errors are promised as one line, and assimp's text may hold several.
        std::string line = importer.GetErrorString();
        std::replace(line.begin(), line.end(), '\n', ' ');
        throw CommandError(path + ": " + line);
    }
    if (scene->mRootNode == nullptr) throw CommandError(path + ": the file holds no nodes");

    ImportedScene out;
    ImportReport& report = out.report;
    report.format = formatName(format);

    // The clips.
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        report.clips.push_back(clipLabel(*scene->mAnimations[a], a));
    if (request.clip) {
        // Where clips share a label, the first of them is taken.
        const auto found = std::find(report.clips.begin(), report.clips.end(), *request.clip);
        if (found == report.clips.end()) {
            std::string list;
            for (const std::string& c : report.clips)
                list += (list.empty() ? "" : ", ") + ("\"" + c + "\"");
            throw CommandError(path + ": no clip named \"" + *request.clip + "\"" +
                               (list.empty() ? std::string(" (the file has none)") : " (the file has " + list + ")"));
        }
        report.clip = static_cast<std::size_t>(found - report.clips.begin());
    } else if (!report.clips.empty()) {
        report.clip = 0;
    }
    // Null when the file has no clips. The rate is then the requested one or 30, and only rest
    // transforms are keyed.
    const aiAnimation* clip = report.clip ? scene->mAnimations[*report.clip] : nullptr;

    // Names are gathered from every clip, not just the chosen one, so that which nodes become
    // bones does not depend on the clip asked for.
    std::set<std::string> animated;
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        for (unsigned c = 0; c < scene->mAnimations[a]->mNumChannels; ++c)
            animated.insert(scene->mAnimations[a]->mChannels[c]->mNodeName.C_Str());
    std::set<std::string> skinJoints;
    if (format == Format::Gltf) {
        skinJoints = gltf.joints;
    } else {
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            for (unsigned b = 0; b < scene->mMeshes[m]->mNumBones; ++b)
                skinJoints.insert(scene->mMeshes[m]->mBones[b]->mName.C_Str());
    }
    // assimp ties a camera or a light to its node by name, so the names are enough to recognise
    // those nodes.
    std::set<std::string> cameras, lights;
    for (unsigned c = 0; c < scene->mNumCameras; ++c)
        cameras.insert(scene->mCameras[c]->mName.C_Str());
    for (unsigned l = 0; l < scene->mNumLights; ++l)
        lights.insert(scene->mLights[l]->mName.C_Str());

    // The nodes, parents first. assimp's own top node (FBX's "RootNode", glTF's "ROOT" above
    // several scene nodes) is no node of the file when it does nothing.
    std::vector<NodeEntry> nodes;
    // Holds each node already listed. A node met a second time would make the walk below endless
    // or give one node two items, so it is an error.
    std::set<const aiNode*> seen;
    const aiNode* root = scene->mRootNode;
    const std::string rootName = root->mName.C_Str();
    // The name alone is not enough: a "RootNode" that has an offset, a mesh, a channel or a skin's
    // joint role is kept as an item. When the root is skipped, its children become top nodes with
    // parent -1.
    const bool syntheticRoot = (rootName == "RootNode" || rootName == "ROOT") && isIdentity(root->mTransformation) &&
                               root->mNumMeshes == 0 && !animated.count(rootName) && !skinJoints.count(rootName);
    std::vector<std::pair<const aiNode*, int>> pending;
    if (syntheticRoot) {
        // The list is used as a stack, so children go on in reverse to come off in file order: for
        // A and B, B is pushed first, and A is then popped with its whole subtree before B.
        for (unsigned i = root->mNumChildren; i-- > 0;)
            pending.push_back({root->mChildren[i], -1});
    } else {
        pending.push_back({root, -1});
    }
    // A node's children are pushed only after its own entry is stored, which is what keeps a
    // parent's index below those of its children.
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        if (node == nullptr) continue;
        if (!seen.insert(node).second)
            throw CommandError(path + ": the node hierarchy loops at \"" + std::string(node->mName.C_Str()) + "\"");
        NodeEntry entry;
        entry.node = node;
        entry.parent = parent;
        const std::string name = node->mName.C_Str();
        const bool parentJoint = parent >= 0 && nodes[static_cast<std::size_t>(parent)].joint;
        if (format == Format::Bvh) {
            // All three signs are needed: no children, a joint above, and a name that starts with
            // assimp's "EndSite_". A node that fails one of them is a joint.
            entry.endSite = node->mNumChildren == 0 && parentJoint && name.rfind("EndSite_", 0) == 0;
            entry.joint = !entry.endSite;
        } else {
            // The skins name the joints where the file has any; else a moving node without a mesh
            // is one. Below a joint, a node that is only a transform is a joint too.
            const bool bare = node->mNumMeshes == 0 && !cameras.count(name) && !lights.count(name);
            const bool named = skinJoints.empty() ? bare && animated.count(name) > 0 : skinJoints.count(name) > 0;
            // Only the direct parent counts. A node with a mesh under a hand joint stays an object
            // unless a skin names it, and a bare node below that object is then no joint by
            // position alone.
            entry.joint = named || (parentJoint && bare);
        }
        nodes.push_back(entry);
        const int index = static_cast<int>(nodes.size() - 1);
        for (unsigned i = node->mNumChildren; i-- > 0;)
            pending.push_back({node->mChildren[i], index});
    }
    // Happens when the top node was skipped and has no children.
    if (nodes.empty()) throw CommandError(path + ": the file holds no nodes");

    standin::Scene& s = out.scene;
    // Runs parallel to nodes. End sites keep kNone, which no other entry looks up, since an end
    // site has no children.
    std::vector<standin::ItemId> ids(nodes.size(), standin::kNone);
    std::vector<standin::ItemId> owners(nodes.size(), standin::kNone);  // the owner of each joint
    const std::string stem = standin::nativePath(path).stem().string();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NodeEntry& entry = nodes[i];
        if (entry.endSite) continue;
        const std::string name = entry.node->mName.C_Str();
        const standin::ItemId parentId =
            entry.parent >= 0 ? ids[static_cast<std::size_t>(entry.parent)] : standin::kNone;
        if (entry.joint) {
            standin::ItemId owner = standin::kNone;
            // The owner passes down the chain. With an object "Armature" above "Hips" above
            // "Spine", Hips takes Armature as its owner and Spine takes the owner of Hips. A file
            // walk.bvh with its skeleton at the top gets an object "walk" instead.
            if (entry.parent >= 0 && nodes[static_cast<std::size_t>(entry.parent)].joint) {
                owner = owners[static_cast<std::size_t>(entry.parent)];
            } else if (parentId != standin::kNone && s.kind(parentId) == standin::ItemKind::Object) {
                owner = parentId;
            } else {
                // A bone belongs to an object: a skeleton at the top (or under a camera or a light)
                // gets one of its own.
                owner = s.createItem(standin::ItemKind::Object, stem.empty() ? name : stem, parentId);
                report.ownersAdded.push_back(s.name(owner));
            }
            owners[i] = owner;
            // The first bone of a chain hangs from its owner, even where the file puts it under a
            // camera, since the added owner already hangs there. The length of 0 is provisional;
            // the measured one is set further down.
            ids[i] = s.createBone(
                owner, name,
                parentId == standin::kNone || !nodes[static_cast<std::size_t>(entry.parent)].joint ? owner : parentId,
                0.0);
            ++report.joints;
        } else {
            const standin::ItemKind kind = cameras.count(name)  ? standin::ItemKind::Camera
                                           : lights.count(name) ? standin::ItemKind::Light
                                                                : standin::ItemKind::Object;
            ids[i] = s.createItem(kind, name, parentId);
        }
        // The later passes use ids[i] unchecked for every joint and item, so a refusal has to stop
        // the import here.
        if (ids[i] == standin::kNone) throw CommandError(path + ": node \"" + name + "\" cannot be made an item");
    }

    // Rest lengths: the distance to the first child joint away from the joint (a captured hip has
    // joints at its own place before the spine), else the end site's, else the parent's.
    std::map<const aiNode*, std::size_t> entryOf;
    // Entries hold only links to their parents, so measuring towards children needs this way back
    // from a node to its index.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        entryOf.emplace(nodes[i].node, i);
    // -1 means not measured yet; 0 is a valid result and must stay distinct from it.
    std::vector<double> lengths(nodes.size(), -1.0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].joint) continue;
        const aiNode* node = nodes[i].node;
        bool atJoint = false;
        // Stops at the first child with a distance. A hip whose child joints lie at 0, 0 and 10.5
        // gets 10.5, and a later child at 20 is not considered.
        for (unsigned c = 0; c < node->mNumChildren && lengths[i] < 0.0; ++c) {
            const aiNode* child = node->mChildren[c];
            const auto found = entryOf.find(child);
            // A null child was never listed, so it is passed over here before anything reads it.
            if (found == entryOf.end()) continue;
            const NodeEntry& entry = nodes[found->second];
            if (!entry.endSite && !entry.joint) continue;
            aiVector3D scale, position;
            aiQuaternion rotation;
            child->mTransformation.Decompose(scale, rotation, position);
            const double length = vectorLength(position);
            if (length == 0.0) {
                atJoint = true;
                continue;
            }
            lengths[i] = length;
            if (entry.endSite) report.restFromEndSite.push_back(node->mName.C_Str());
        }
        // Child joints exist but all lie on the joint itself: its length is 0, not the parent's. A
        // joint without child joints or an end site stays at -1 for the next loop.
        if (lengths[i] < 0.0 && atJoint) lengths[i] = 0.0;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {  // parents come first
        if (!nodes[i].joint || lengths[i] >= 0.0) continue;
        const int parent = nodes[i].parent;
        // A parent joint has this joint among its children, so the loop before has already given
        // it a length. A finger tip below a joint measured at 2.5 gets 2.5; a joint with no joint
        // above it gets 0.
        lengths[i] = parent >= 0 && nodes[static_cast<std::size_t>(parent)].joint
                         ? lengths[static_cast<std::size_t>(parent)]
                         : 0.0;
        report.restFromParent.push_back(nodes[i].node->mName.C_Str());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].joint) s.setRestLength(ids[i], lengths[i]);

    // Frame rate: the file's (BVH's frame time, FBX's frame rate), else the keys' spacing.
    const double ticks = clip && clip->mTicksPerSecond > 0.0 ? clip->mTicksPerSecond : 1.0;
    double fps = 30.0;
    const auto written = clip ? gltf.fps.find(*report.clip) : gltf.fps.end();
    if (clip && (format == Format::Bvh || format == Format::Fbx) && clip->mTicksPerSecond > 0.0) {
        fps = clip->mTicksPerSecond;
        // assimp reads BVH's frame time in single precision: a rate within its error of a whole
        // number is that number (0.04 s is 25 fps, where a file's 0.0083333 s stays 120.0005).
        if (std::abs(fps - std::round(fps)) < 1e-6 * fps) fps = std::round(fps);
        report.fpsFromFile = true;
    } else if (written != gltf.fps.end()) {
        fps = written->second;  // a glTF file that quellomark exported
        report.fpsFromFile = true;
    } else if (clip) {
        // The smallest gap between neighbouring rotation or position keys in any channel of the
        // clip; scale keys are not looked at. Gaps of 1e-9 s or less are ignored, so that doubled
        // keys do not give a step of zero.
        double step = 0.0;
        for (unsigned c = 0; c < clip->mNumChannels; ++c) {
            const aiNodeAnim& ch = *clip->mChannels[c];
            for (unsigned k = 1; k < ch.mNumRotationKeys; ++k) {
                const double d = (ch.mRotationKeys[k].mTime - ch.mRotationKeys[k - 1].mTime) / ticks;
                if (d > 1e-9 && (step == 0.0 || d < step)) step = d;
            }
            for (unsigned k = 1; k < ch.mNumPositionKeys; ++k) {
                const double d = (ch.mPositionKeys[k].mTime - ch.mPositionKeys[k - 1].mTime) / ticks;
                if (d > 1e-9 && (step == 0.0 || d < step)) step = d;
            }
        }
        // Accepts only a spacing that fits a whole rate. A step of 0.0416667 s gives 24, and 24
        // steps make 1 s almost exactly. A step of 0.03 s rounds to 33, but 33 steps make 0.99 s,
        // so the rate stays 30.
        const double rate = step > 0.0 ? std::round(1.0 / step) : 0.0;
        if (rate >= 1.0 && rate <= 240.0 && std::abs(rate * step - 1.0) < 1e-4) fps = rate;
    }
    if (request.fps) {
        // Keys keep their times in seconds; only the frames they are counted in change. A clip of
        // 2 s ends at frame 48 with 24 fps, where 30 fps would give 60.
        fps = *request.fps;
        report.fpsFromFile = false;
    }
    // The requested rate was checked at the start; this catches a file's own rate, such as one
    // from a tiny BVH frame time.
    if (!std::isfinite(fps) || fps <= 0.0 || fps > standin::kMaxFps)
        throw CommandError(path + ": a frame rate of " + std::to_string(fps) + " fps, which a scene cannot have");
    s.setFps(fps);
    report.fps = fps;

    // Keys: the clip's channels, the rest transform where a channel has none.
    std::map<std::string, const aiNodeAnim*> channels;
    // Where several channels name one node, emplace keeps the first.
    if (clip)
        for (unsigned c = 0; c < clip->mNumChannels; ++c)
            channels.emplace(clip->mChannels[c]->mNodeName.C_Str(), clip->mChannels[c]);
    double start = 0.0, end = 0.0;
    bool anyKey = false;
    // The first key sets both ends, so a clip that starts at 2 s does not get a range from 0.
    const auto noteTime = [&](double t) {
        if (!anyKey) start = end = t;
        start = std::min(start, t);
        end = std::max(end, t);
        anyKey = true;
    };
    // A key's time in seconds: on the frame it stands for where the file, in single precision,
    // puts it within a thousandth of a frame of one.
    const auto keyTime = [&](double fileTime) {
        // At 30 fps a key at 0.0333333 s lies at frame 0.999999 and moves to exactly 1/30 s. A key
        // at 0.05 s, frame 1.5, stays between frames.
        const double t = fileTime / ticks;
        const double frame = std::round(t * fps);
        return std::abs(t * fps - frame) < 1e-3 ? frame / fps : t;
    };
    // Keys are counted per component: a channel of 10 position keys adds 30 to the report.
    const auto setKeys = [&](standin::ItemId item, standin::Param param, int component,
                             std::vector<standin::KeyData> keys) {
        report.keys += keys.size();
        s.setKeys(s.paramEnvelope(item, param, component), keys);
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].endSite) continue;
        const standin::ItemId item = ids[i];
        const std::string name = nodes[i].node->mName.C_Str();
        const Rest rest = restOf(nodes[i].node->mTransformation);
        const auto found = channels.find(name);
        const aiNodeAnim* ch = found == channels.end() ? nullptr : found->second;
        // Only glTF files have entries for stepped channels, found by clip, node name and glTF's
        // own name for the path. It also counts the channel in the report, so it must be called
        // once for each.
        const auto shapeFor = [&](const char* gltfPath) {
            const bool step = clip && format == Format::Gltf && gltf.stepped.count({*report.clip, name, gltfPath});
            if (step) ++report.steppedChannels;
            return step ? standin::KeyShape::Stepped : standin::KeyShape::Linear;
        };
        // Keys only the components that differ from neutral, at time 0: a rest position of (0,
        // 1.2, 0) gives a single key. These times are not noted, so a rest pose does not stretch
        // the frame range.
        const auto restKeys = [&](standin::Param param, const standin::Vec3& value, double neutral) {
            for (int c = 0; c < 3; ++c)
                if (value[c] != neutral)
                    setKeys(item, param, c, {standin::KeyData{0.0, value[c], standin::KeyShape::Linear}});
        };
        // Position.
        if (ch && ch->mNumPositionKeys > 0) {
            // A channel replaces the rest position entirely, and unlike the rest keys it also keys
            // components that stay 0.
            const standin::KeyShape shape = shapeFor("translation");
            std::vector<standin::KeyData> k[3];
            for (unsigned n = 0; n < ch->mNumPositionKeys; ++n) {
                const double t = keyTime(ch->mPositionKeys[n].mTime);
                const aiVector3D& v = ch->mPositionKeys[n].mValue;
                const standin::Vec3 p = fileToHostPoint({v.x, v.y, v.z});
                for (int c = 0; c < 3; ++c)
                    k[c].push_back({t, p[c], shape});
                noteTime(t);
            }
            for (int c = 0; c < 3; ++c)
                setKeys(item, standin::Param::Position, c, k[c]);
        } else {
            restKeys(standin::Param::Position, rest.position, 0.0);
        }
        // Rotation, each key's angles the nearest to the key before.
        if (ch && ch->mNumRotationKeys > 0) {
            const standin::KeyShape shape = shapeFor("rotation");
            std::vector<standin::KeyData> k[3];
            standin::Vec3 previous;
            for (unsigned n = 0; n < ch->mNumRotationKeys; ++n) {
                const double t = keyTime(ch->mRotationKeys[n].mTime);
                const aiQuaternion& q = ch->mRotationKeys[n].mValue;
                standin::Vec3 hpb = fileRotationToHpb({q.w, q.x, q.y, q.z});
                // Linear keys blend each angle on its own. In degrees, going from 179 to -179
                // would swing back through 358, while the equal angle 181 moves on by 2. previous
                // keeps the adjusted angles, so repeated turns add up.
                if (n > 0) hpb = nearestEulerAngles(hpb, previous);
                previous = hpb;
                for (int c = 0; c < 3; ++c)
                    k[c].push_back({t, hpb[c], shape});
                noteTime(t);
            }
            for (int c = 0; c < 3; ++c)
                setKeys(item, standin::Param::Rotation, c, k[c]);
        } else {
            restKeys(standin::Param::Rotation, rest.rotation, 0.0);
        }
        if (ch && ch->mNumScalingKeys > 0) {
            const standin::KeyShape shape = shapeFor("scale");
            std::vector<standin::KeyData> k[3];
            for (unsigned n = 0; n < ch->mNumScalingKeys; ++n) {
                const double t = keyTime(ch->mScalingKeys[n].mTime);
                const aiVector3D& v = ch->mScalingKeys[n].mValue;
                // Values near 1 become exactly 1 here, which the exact comparison below relies on.
                const double sv[3] = {scaleValue(v.x), scaleValue(v.y), scaleValue(v.z)};
                for (int c = 0; c < 3; ++c)
                    k[c].push_back({t, sv[c], shape});
                // Noted even if the keys are dropped below, so a scale that stays 1 still counts
                // towards the range.
                noteTime(t);
            }
            // A scale that stays 1 throughout needs no keys.
            for (int c = 0; c < 3; ++c) {
                const bool allOne =
                    std::all_of(k[c].begin(), k[c].end(), [](const standin::KeyData& d) { return d.value == 1.0; });
                if (!allOne) setKeys(item, standin::Param::Scale, c, k[c]);
            }
        } else {
            restKeys(standin::Param::Scale, rest.scale, 1.0);
        }
    }
    report.items = s.itemCount();

    // The range: the clip's keys, in whole frames.
    if (anyKey) {
        // The start is rounded down and the end up, so that the range covers every key: frame 30.3
        // starts at 30 or ends at 31. A value within 1e-6 of a whole frame is that frame, or an
        // end at 60.0000001 would become 61.
        const auto frame = [&](double t, bool up) {
            const double f = t * fps;
            const double r = std::round(f);
            const double whole = std::abs(f - r) < 1e-6 ? r : (up ? std::ceil(f) : std::floor(f));
            // Clamped while still a double, because converting a value that an int32 cannot hold
            // is undefined.
            return static_cast<std::int32_t>(
                std::clamp(whole, -double(standin::kMaxFrame), double(standin::kMaxFrame)));
        };
        report.firstFrame = frame(start, false);
        report.lastFrame = frame(end, true);
    }
    // Without any channel keys the range stays at the report's defaults, 0 to 0.
    s.setFrameRange(report.firstFrame, report.lastFrame);

    // What the scene does not hold. BVH has no meshes: assimp makes one to carry the skeleton.
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (format != Format::Bvh) {
        if (scene->mNumMeshes > 0) report.dropped.push_back(count(scene->mNumMeshes, "mesh", "meshes"));
        // Outside glTF, each mesh that has bones counts as one skin.
        std::size_t skins = format == Format::Gltf ? gltf.skins : 0;
        if (format != Format::Gltf)
            for (unsigned m = 0; m < scene->mNumMeshes; ++m)
                skins += scene->mMeshes[m]->mNumBones > 0 ? 1 : 0;
        if (skins > 0) report.dropped.push_back(count(skins, "skin", "skins"));
        std::size_t morphs = format == Format::Gltf ? gltf.morphTargets : 0;
        if (format != Format::Gltf)
            for (unsigned m = 0; m < scene->mNumMeshes; ++m)
                morphs += scene->mMeshes[m]->mNumAnimMeshes;
        if (morphs > 0) report.dropped.push_back(count(morphs, "morph target", "morph targets"));
        if (clip && clip->mNumMorphMeshChannels > 0)
            report.dropped.push_back(
                count(clip->mNumMorphMeshChannels, "morph weight channel", "morph weight channels"));
        if (scene->mNumCameras > 0)
            report.dropped.push_back(count(scene->mNumCameras, "camera's lens", "cameras' lenses") +
                                     " (their nodes are kept)");
        if (scene->mNumLights > 0)
            report.dropped.push_back(count(scene->mNumLights, "light's settings", "lights' settings") +
                                     " (their nodes are kept)");
        // Materials are listed only when there are meshes for them to belong to.
        if (scene->mNumMaterials > 0 && scene->mNumMeshes > 0)
            report.dropped.push_back(count(scene->mNumMaterials, "material", "materials"));
    }
    return out;
}

}  // namespace qm_cli
