// The document of a scene file as the reader walks it, and its fast reading.
#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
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

// The items of a kind other than bone and a name, and nothing else, as most items of a large
// scene are, by their index in /items: where the document's /items holds a discarded value, the
// item is here, its name's bytes side by side with the others' (some 30 bytes an item with the
// value, against 250 as an object of two texts).
class BareItems {
public:
    bool empty() const { return ends_.empty(); }
    // Item `index` of /items (those before it are given already).
    // False when the names would take 4 GiB or more.
    bool add(std::size_t index, ItemKind kind, std::string_view name) {
        if (names_.size() + name.size() > std::numeric_limits<std::uint32_t>::max()) return false;
        ends_.resize(index, static_cast<std::uint32_t>(names_.size()));
        kinds_.resize(index, 0);
        names_.append(name);
        ends_.push_back(static_cast<std::uint32_t>(names_.size()));
        kinds_.push_back(static_cast<std::uint8_t>(kind));
        return true;
    }
    // For item `index`, held here.
    ItemKind kind(std::size_t index) const { return static_cast<ItemKind>(kinds_[index]); }
    std::string_view name(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(names_).substr(begin, ends_[index] - begin);
    }
    // Spare room given back once all are in.
    void trim() {
        names_.shrink_to_fit();
        ends_.shrink_to_fit();
        kinds_.shrink_to_fit();
    }

private:
    std::string names_;
    std::vector<std::uint32_t> ends_;  // by index: the end of its name in names_
    std::vector<std::uint8_t> kinds_;
};

struct Document {
    Json root;
    std::vector<std::vector<KeyPair>> keyLists;
    BareItems bareItems;
};

// The key list a binary value of the document stands for, handed over: an empty one stays.
inline std::vector<KeyPair> takeKeyList(Document& doc, const Json& placeholder) {
    return std::exchange(doc.keyLists.at(static_cast<std::size_t>(placeholder.get_binary().subtype())), {});
}

// Whether element `item` of the document's /items is held in its BareItems.
inline bool isBareItem(const Json& item) { return item.is_discarded(); }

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
