// The document of a scene file as the reader walks it, and its fast reading.
#pragma once

#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/scene_file_json.h"

namespace standin::scenefile {

// A list of keys [time, value] (or {"time": t, "value": v}) of numbers only, held outside the
// JSON values: the keys are most of a large scene, and here take 16 bytes each against some 110
// as JSON values. In the document the list stands as a binary value whose subtype is its index.
struct KeyPair {
    double time;
    double value;
};

struct Document {
    Json root;
    std::vector<std::vector<KeyPair>> keyLists;
};

// The key list a binary value of the document stands for, handed over: an empty one stays.
inline std::vector<KeyPair> takeKeyList(Document& doc, const Json& placeholder) {
    return std::exchange(doc.keyLists.at(static_cast<std::size_t>(placeholder.get_binary().subtype())), {});
}

// A key of the old layout, an object {"time": t, "value": v} of two numbers, held as the pair
// [t, v] that the current layout writes (both parsers build the document so).
inline void compactKeyObject(Json& object) {
    if (object.size() != 2) return;
    const auto first = object.begin();
    const auto second = std::next(first);
    if (first.key() != "time" || second.key() != "value") return;
    if (!first->is_number() || !second->is_number() || !std::isfinite(first->get<double>())) return;
    Json pair = Json::array();
    pair.get_ref<Json::array_t&>().reserve(2);
    pair.push_back(std::move(*first));
    pair.push_back(std::move(*second));
    object = std::move(pair);
}

// Reads the text with the SIMD parser into the document the general parser would build, but for
// the key lists above and the sign of an integer 0. False when the build has no SIMD parser, or
// when the text is one that parser does not take: any syntax error, a duplicate field, nesting
// near the limit, a field name with escapes or outside ASCII, a single text longer than the
// pieces it parses. The general parser then reads it and places any error.
// `readable` bytes from the text's start may be read (the text and any spare room after it).
bool readDocumentFast(std::string_view text, std::size_t readable, Document& out);

}  // namespace standin::scenefile
