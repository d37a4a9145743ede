// Pieces shared by reading and writing scene files: the JSON type, names of the schema's words
// and the encoding of numbers that JSON cannot hold.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "standin/scene_types.h"

namespace standin::scenefile {

using Json = nlohmann::ordered_json;

inline constexpr const char* kFormatName = "quellomark-scene";
// Version 2 writes a key without shape or weights as the pair [time, value], one key a line;
// version 1 files (every key an object) are read as they always were.
inline constexpr int kFormatVersion = 2;
inline constexpr int kOldestFormatVersion = 1;

// Limits of what a file may hold.
inline constexpr std::size_t kMaxItems = 1000000;
using standin::kMaxNameBytes;
inline constexpr std::size_t kMaxTextBytes = 1024 * 1024;
inline constexpr std::size_t kMaxNesting = 64;
using standin::kMaxFps;
using standin::kMaxFrame;

// NaN and the infinities travel as these texts, where a value may be one of them.
inline constexpr const char* kNaN = "NaN";
inline constexpr const char* kInfinity = "Infinity";
inline constexpr const char* kMinusInfinity = "-Infinity";

inline Json encodeNumber(double v) {
    if (std::isnan(v)) return kNaN;
    if (std::isinf(v)) return v > 0 ? kInfinity : kMinusInfinity;
    return v;
}

const char* shapeName(KeyShape shape);
std::optional<KeyShape> shapeOfName(const std::string& name);

// One JSON pointer segment, escaped (~ as ~0, / as ~1).
std::string pointerSegment(const std::string& segment);

}  // namespace standin::scenefile
