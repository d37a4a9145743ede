// Plain value types of the stand-in host's scene: ids, kinds, keys, channel paths and drivers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// Ids are small numbers handed out in creation order and never reused; 0 is none.
using ItemId = std::uint32_t;
using GroupId = std::uint32_t;
using EnvelopeId = std::uint32_t;  // every envelope is also its own channel
using KeyId = std::uint32_t;
inline constexpr std::uint32_t kNone = 0;

// What a scene holds, so that every scene can be saved and read back.
inline constexpr double kMaxFps = 10000.0;
inline constexpr std::int32_t kMaxFrame = 100000000;
inline constexpr std::size_t kMaxNameBytes = 65536;  // longer names are cut, as at a NUL
// Groups nest at most this deep, counting the group, its parents and an item's own group at the
// top: the deepest a scene file holds with an envelope and its keys inside.
inline constexpr std::size_t kMaxGroupDepth = 29;

enum class ItemKind : std::int32_t { Object = 0, Light = 1, Camera = 2, Bone = 3 };

// The animated parameters of every item, each with three components (x, y, z or h, p, b).
enum class Param : std::int32_t { Position = 0, Rotation = 1, Scale = 2, Pivot = 3, PivotRotation = 4 };
inline constexpr int kParamCount = 5;
inline constexpr int kChannelsPerItem = kParamCount * 3;

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    bool operator==(const Vec3&) const = default;
};

// The times over which a run evaluated the scene and baked the keys it wrote: from `from` to `to`,
// `spacing` seconds apart. A file of a run over part of a scene records it, so that the files of
// runs over its parts can be joined.
struct BakedSpan {
    double from = 0.0;
    double to = 0.0;
    double spacing = 0.0;
    bool operator==(const BakedSpan&) const = default;
};

// How the span that ends at a key is drawn (the span before a key takes that key's shape).
enum class KeyShape : std::int32_t { Tcb = 0, Linear = 1, Stepped = 2 };

struct KeyData {
    double time = 0.0;
    double value = 0.0;
    KeyShape shape = KeyShape::Tcb;
    double tension = 0.0;
    double continuity = 0.0;
    double bias = 0.0;
    bool operator==(const KeyData&) const = default;
};

// Where a driving envelope lives: the channel group of the first item named `item` (or the top
// level of the channel tree when `item` is empty), then down the subgroups named in `groups`,
// then the envelope named `channel` in the last group.
struct ChannelPath {
    std::string item;
    std::vector<std::string> groups;
    std::string channel;
    bool operator==(const ChannelPath&) const = default;
};

// A parameter channel that follows another envelope: value = offset + factor * source(time).
struct Driver {
    ChannelPath source;
    double offset = 0.0;
    double factor = 1.0;
    bool operator==(const Driver&) const = default;
};

// One value of an instance's data stream, as the save state writes it.
struct StreamValue {
    enum class Kind { Text, Float, Envelope };
    Kind kind = Kind::Text;
    std::string text;
    float number = 0.0f;
    std::vector<KeyData> keys;
    bool operator==(const StreamValue& other) const;

    static StreamValue makeText(std::string text);
    static StreamValue makeFloat(float value);
    static StreamValue makeEnvelope(std::vector<KeyData> keys);
};
using DataStream = std::vector<StreamValue>;

// Name of an item parameter channel, e.g. "Position.X", "Rotation.H", "PivotRotation.B".
const char* channelName(Param param, int component);
// Param and component of a parameter channel name; false for any other name.
bool parseChannelName(const std::string& name, Param& param, int& component);
const char* kindName(ItemKind kind);  // "object", "light", "camera", "bone"

}  // namespace standin
