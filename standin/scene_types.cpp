/*
 * Converts parameter channels and item kinds to and from their text names, and builds and compares
 * the tagged values of a data stream.
 */
#include "standin/scene_types.h"

#include <array>
#include <cstring>

namespace standin {

namespace {

// The order must follow Param * 3 + component, since both functions below compute with the index.
constexpr std::array<const char*, kChannelsPerItem> kChannelNames = {
    "Position.X", "Position.Y", "Position.Z",      "Rotation.H",      "Rotation.P",
    "Rotation.B", "Scale.X",    "Scale.Y",         "Scale.Z",         "Pivot.X",
    "Pivot.Y",    "Pivot.Z",    "PivotRotation.H", "PivotRotation.P", "PivotRotation.B"};

}  // namespace

// PivotRotation with component 2 is index 4 * 3 + 2 = 14, the last name. Arguments out of range
// give an empty string.
const char* channelName(Param param, int component) {
    const int p = static_cast<int>(param);
    if (p < 0 || p >= kParamCount || component < 0 || component > 2) return "";
    return kChannelNames[static_cast<std::size_t>(p * 3 + component)];
}

// The reverse lookup: "Pivot.Y" is at index 10, giving 10 / 3 = 3 (Pivot) and component 1. On
// failure param and component stay untouched.
bool parseChannelName(const std::string& name, Param& param, int& component) {
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        if (name == kChannelNames[i]) {
            param = static_cast<Param>(i / 3);
            component = static_cast<int>(i % 3);
            return true;
        }
    }
    return false;
}

const char* kindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Object:
            return "object";
        case ItemKind::Light:
            return "light";
        case ItemKind::Camera:
            return "camera";
        case ItemKind::Bone:
            return "bone";
    }
    // Reached only by a number that is no enumerator.
    return "object";
}

// Compares just the member that kind selects.
bool StreamValue::operator==(const StreamValue& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::Text:
            return text == other.text;
        // Bitwise, so that NaN payloads and signed zeros count as they are stored.
        case Kind::Float:
            return std::memcmp(&number, &other.number, sizeof number) == 0;
        case Kind::Envelope:
            return keys == other.keys;
    }
    return false;
}

// Only the member that belongs to the kind is set; the others keep their defaults.
StreamValue StreamValue::makeText(std::string value) {
    StreamValue v;
    v.kind = Kind::Text;
    v.text = std::move(value);
    return v;
}

StreamValue StreamValue::makeFloat(float value) {
    StreamValue v;
    v.kind = Kind::Float;
    v.number = value;
    return v;
}

StreamValue StreamValue::makeEnvelope(std::vector<KeyData> keys) {
    StreamValue v;
    v.kind = Kind::Envelope;
    v.keys = std::move(keys);
    return v;
}

}  // namespace standin
