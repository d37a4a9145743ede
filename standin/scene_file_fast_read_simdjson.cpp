// Scene files through the SIMD parser (simdjson). The text is cut along its structure into pieces
// of at most kPieceBytes, each parsed on its own: the parser's buffers take about ten times the
// bytes it parses at once, which for a whole large file would be many times the file. Between the
// pieces stand only whitespace, brackets, commas, colons and field names, which are read here.
#include <simdjson.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/parallel_tasks.h"
#include "standin/scene_file.h"
#include "standin/scene_file_document.h"

namespace standin::scenefile {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
static_assert(kSceneTextPadding >= simdjson::SIMDJSON_PADDING);
constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

// Where a value stands in the schema, as far as finding the key lists needs.
enum class Place {
    Other,
    Root,
    Items,
    Item,
    Motion,
    EnvelopeList,
    Envelope,
    GroupList,
    Group,
    Handlers,
    Handler,
    Data,
    DataEntry,
    Keys
};

Place memberPlace(Place parent, std::string_view key) {
    switch (parent) {
        case Place::Root:
            return key == "items" ? Place::Items : key == "groups" ? Place::GroupList : Place::Other;
        case Place::Item:
            if (key == "motion") return Place::Motion;
            if (key == "handlers") return Place::Handlers;
            [[fallthrough]];
        case Place::Group:
            return key == "envelopes" ? Place::EnvelopeList : key == "groups" ? Place::GroupList : Place::Other;
        case Place::Motion:
            return Place::Keys;
        case Place::Envelope:
            return key == "keys" ? Place::Keys : Place::Other;
        case Place::Handler:
            return key == "data" ? Place::Data : Place::Other;
        case Place::DataEntry:
            return key == "envelope" ? Place::Keys : Place::Other;
        default:
            return Place::Other;
    }
}

Place elementPlace(Place parent) {
    switch (parent) {
        case Place::Items:
            return Place::Item;
        case Place::EnvelopeList:
            return Place::Envelope;
        case Place::GroupList:
            return Place::Group;
        case Place::Handlers:
            return Place::Handler;
        case Place::Data:
            return Place::DataEntry;
        default:
            return Place::Other;
    }
}

// Thrown to hand the text to the general parser.
struct NotTaken {};

bool numberOf(simdjson::dom::element e, double& out) {
    if (std::int64_t i = 0; e.is_int64() && e.get_int64().get(i) == simdjson::SUCCESS) {
        out = static_cast<double>(i);
        return true;
    }
    if (std::uint64_t u = 0; e.is_uint64() && e.get_uint64().get(u) == simdjson::SUCCESS) {
        out = static_cast<double>(u);
        return true;
    }
    return e.type() == simdjson::dom::element_type::DOUBLE && e.get_double().get(out) == simdjson::SUCCESS;
}

// A key that can be held as a pair: [number, number], or {"time": number, "value": number}.
bool pairOf(simdjson::dom::element e, KeyPair& out) {
    if (e.type() == simdjson::dom::element_type::ARRAY) {
        simdjson::dom::array pair;
        if (e.get_array().get(pair) != simdjson::SUCCESS || pair.size() != 2) return false;
        auto it = pair.begin();
        if (!numberOf(*it, out.time)) return false;
        ++it;
        return numberOf(*it, out.value);
    }
    simdjson::dom::object object;
    if (e.get_object().get(object) != simdjson::SUCCESS || object.size() != 2) return false;
    auto it = object.begin();
    if (it.key() != "time" || !numberOf(it.value(), out.time)) return false;
    ++it;
    return it.key() == "value" && numberOf(it.value(), out.value);
}

// The same for a value already converted (an object of that form is a pair by then).
bool pairOf(const Json& j, KeyPair& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<double>(), j[1].get<double>()};
    return true;
}

using KeyLists = std::vector<std::vector<KeyPair>>;

// The key lists' indices in a value by `offset` further on.
void shiftKeyLists(Json& j, std::size_t offset) {
    if (j.is_binary()) {
        j.get_binary().set_subtype(j.get_binary().subtype() + offset);
    } else if (j.is_structured()) {
        for (Json& member : j)
            shiftKeyLists(member, offset);
    }
}

class FastReader {
public:
    FastReader(std::string_view text, std::size_t readable)
        : data_(text.data()), size_(text.size()), readable_(readable) {}

    void read(Document& doc) {
        lists_ = &doc.keyLists;
        bare_ = &doc.bareItems;
        const std::size_t end = value(skipSpace(0), Place::Root, 1, doc.root);
        if (skipSpace(end) != size_) throw NotTaken{};
    }

private:
    // A reader of the same text for another thread, with a parser of its own.
    FastReader(const char* data, std::size_t size, std::size_t readable)
        : data_(data), size_(size), readable_(readable) {}

    int at(std::size_t i) const { return i < size_ ? static_cast<unsigned char>(data_[i]) : -1; }

    std::size_t skipSpace(std::size_t i) const {
        while (i < size_ && (data_[i] == ' ' || data_[i] == '\n' || data_[i] == '\r' || data_[i] == '\t'))
            ++i;
        return i;
    }

    // Past the closing quote of the text that starts at i.
    std::size_t textEnd(std::size_t i) const {
        for (++i; i < size_; ++i) {
            if (data_[i] == '"') return i + 1;
            if (data_[i] == '\\') ++i;
        }
        return kNowhere;
    }

    std::size_t scalarEnd(std::size_t i) const {
        while (i < size_) {
            const char c = data_[i];
            if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\n' || c == '\r' || c == '\t') break;
            ++i;
        }
        return i;
    }

    // The next quote or bracket at or after i, before stop (stop when there is none).
    std::size_t nextMark(std::size_t i, std::size_t stop) const {
#if defined(__SSE2__)
        // Sixteen bytes at a time: most of a scene's text is numbers, commas and spaces.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i squareOpen = _mm_set1_epi8('[');
        const __m128i squareClose = _mm_set1_epi8(']');
        const __m128i curlyOpen = _mm_set1_epi8('{');
        const __m128i curlyClose = _mm_set1_epi8('}');
        for (; i + 16 <= stop; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + i));
            const __m128i marks =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, squareOpen)),
                             _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, squareClose), _mm_cmpeq_epi8(v, curlyOpen)),
                                          _mm_cmpeq_epi8(v, curlyClose)));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
            if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
#endif
        for (; i < stop; ++i) {
            const char c = data_[i];
            if (c == '"' || c == '[' || c == ']' || c == '{' || c == '}') return i;
        }
        return stop;
    }

    // Past the bracket that closes the object or array at i, when that is within limit bytes.
    // Brackets are only counted here; the parser checks that they match.
    std::size_t containerEnd(std::size_t i, std::size_t limit) const {
        const std::size_t stop = size_ - i > limit ? i + limit : size_;
        std::size_t depth = 0;
        for (i = nextMark(i, stop); i < stop; i = nextMark(i, stop)) {
            const char c = data_[i];
            if (c == '"') {
                i = textEnd(i);
                if (i == kNowhere || i > stop) return kNowhere;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (--depth == 0) {
                return i + 1;
            }
            ++i;
        }
        return kNowhere;
    }

    // The value at i into out; returns where it ends.
    std::size_t value(std::size_t i, Place place, std::size_t depth, Json& out) {
        const int c = at(i);
        if (c == '{' || c == '[') {
            const std::size_t end = containerEnd(i, kPieceBytes);
            if (end != kNowhere) {
                parsePiece(i, end, place, depth, out);
                return end;
            }
            return c == '{' ? splitObject(i, place, depth, out) : splitArray(i, place, depth, out);
        }
        const std::size_t end = c == '"' ? textEnd(i) : scalarEnd(i);
        if (end == kNowhere || end == i || end - i > kPieceBytes) throw NotTaken{};
        parsePiece(i, end, place, depth, out);
        return end;
    }

    void parsePiece(std::size_t begin, std::size_t end, Place place, std::size_t depth, Json& out) {
        // The text's own spare room serves as the parser's padding where there is enough of it.
        const bool padded = end + simdjson::SIMDJSON_PADDING <= readable_;
        simdjson::dom::element e;
        if (parser_.parse(data_ + begin, end - begin, !padded).get(e) != simdjson::SUCCESS) throw NotTaken{};
        convert(e, place, depth, out);
    }

    void convert(simdjson::dom::element e, Place place, std::size_t depth, Json& out) {
        switch (e.type()) {
            case simdjson::dom::element_type::ARRAY: {
                if (depth >= kMaxNesting) throw NotTaken{};
                simdjson::dom::array array;
                if (e.get_array().get(array) != simdjson::SUCCESS) throw NotTaken{};
                if (place == Place::Keys && compactKeys(array, out)) return;
                out = Json::array();
                auto& elements = out.get_ref<Json::array_t&>();
                elements.reserve(array.size());
                const Place inner = elementPlace(place);
                for (const simdjson::dom::element child : array) {
                    elements.emplace_back();
                    if (place == Place::Items) itemIndex_ = elements.size() - 1;
                    convert(child, inner, depth + 1, elements.back());
                }
                return;
            }
            case simdjson::dom::element_type::OBJECT: {
                if (depth >= kMaxNesting) throw NotTaken{};
                simdjson::dom::object object;
                if (e.get_object().get(object) != simdjson::SUCCESS) throw NotTaken{};
                if (place == Place::Item && bareItemOf(object, out)) return;
                out = Json::object();
                auto& members = out.get_ref<Json::object_t&>();
                for (const auto field : object) {
                    auto [member, added] = members.emplace(std::string(field.key), Json());
                    if (!added) throw NotTaken{};  // a duplicate field
                    convert(field.value, memberPlace(place, field.key), depth + 1, member->second);
                }
                compactKeyObject(out);
                return;
            }
            case simdjson::dom::element_type::INT64: {
                // As the general parser holds them: a number without a sign as unsigned.
                std::int64_t v = 0;
                if (e.get_int64().get(v) != simdjson::SUCCESS) throw NotTaken{};
                if (v >= 0)
                    out = static_cast<std::uint64_t>(v);
                else
                    out = v;
                return;
            }
            case simdjson::dom::element_type::UINT64: {
                std::uint64_t v = 0;
                if (e.get_uint64().get(v) != simdjson::SUCCESS) throw NotTaken{};
                out = v;
                return;
            }
            case simdjson::dom::element_type::DOUBLE: {
                double v = 0.0;
                if (e.get_double().get(v) != simdjson::SUCCESS) throw NotTaken{};
                out = v;
                return;
            }
            case simdjson::dom::element_type::STRING: {
                std::string_view v;
                if (e.get_string().get(v) != simdjson::SUCCESS) throw NotTaken{};
                out = std::string(v);
                return;
            }
            case simdjson::dom::element_type::BOOL: {
                bool v = false;
                if (e.get_bool().get(v) != simdjson::SUCCESS) throw NotTaken{};
                out = v;
                return;
            }
            case simdjson::dom::element_type::NULL_VALUE:
                out = nullptr;
                return;
        }
        throw NotTaken{};
    }

    // An item of only a kind (not a bone) and a name, both texts, held as a bare item: to the
    // document's, or for a piece read on another thread, to this reader's names for now.
    bool bareItemOf(simdjson::dom::object object, Json& out) {
        if (object.size() != 2) return false;
        std::string_view kind, name;
        for (const auto field : object) {
            std::string_view* target = field.key == "kind" ? &kind : field.key == "name" ? &name : nullptr;
            if (target == nullptr || target->data() != nullptr) return false;
            if (field.value.get_string().get(*target) != simdjson::SUCCESS) return false;
        }
        if (kind.data() == nullptr || name.data() == nullptr) return false;
        for (const ItemKind k : {ItemKind::Object, ItemKind::Light, ItemKind::Camera}) {
            if (kind == kindName(k)) {
                if (bare_ != nullptr) {
                    if (!bare_->add(itemIndex_, k, name)) throw NotTaken{};
                } else {
                    found_->found = true;
                    found_->kind = static_cast<std::uint8_t>(k);
                    found_->offset = pieceNames_.size();
                    found_->length = static_cast<std::uint32_t>(name.size());  // within a piece
                    pieceNames_.append(name);
                }
                out = Json(Json::value_t::discarded);
                return true;
            }
        }
        return false;
    }

    bool compactKeys(simdjson::dom::array array, Json& out) {
        std::vector<KeyPair> keys;
        keys.reserve(array.size());
        for (const simdjson::dom::element key : array) {
            KeyPair pair{};
            if (!pairOf(key, pair)) return false;
            keys.push_back(pair);
        }
        if (keys.empty()) return false;
        holdKeys(std::move(keys), out);
        return true;
    }

    void holdKeys(std::vector<KeyPair>&& keys, Json& out) {
        out = Json::binary(Json::binary_t::container_type{}, lists_->size());
        lists_->push_back(std::move(keys));
    }

    // An object too large for one piece, member by member.
    std::size_t splitObject(std::size_t i, Place place, std::size_t depth, Json& out) {
        if (depth >= kMaxNesting) throw NotTaken{};
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        i = skipSpace(i + 1);
        if (at(i) != '}') {
            for (;;) {
                if (at(i) != '"') throw NotTaken{};
                const std::size_t keyEnd = plainNameEnd(i);
                const std::string_view key(data_ + i + 1, keyEnd - i - 2);
                i = skipSpace(keyEnd);
                if (at(i) != ':') throw NotTaken{};
                auto [member, added] = members.emplace(std::string(key), Json());
                if (!added) throw NotTaken{};
                i = skipSpace(value(skipSpace(i + 1), memberPlace(place, key), depth + 1, member->second));
                if (at(i) == '}') break;
                if (at(i) != ',') throw NotTaken{};
                i = skipSpace(i + 1);
            }
        }
        compactKeyObject(out);
        return i + 1;
    }

    // An array too large for one piece, element by element.
    std::size_t splitArray(std::size_t i, Place place, std::size_t depth, Json& out) {
        if (depth >= kMaxNesting) throw NotTaken{};
        if (place != Place::Keys) return splitArrayInParallel(i, place, depth, out);
        const Place inner = elementPlace(place);
        Json elements = Json::array();
        std::vector<KeyPair> keys;
        bool allPairs = place == Place::Keys;
        i = skipSpace(i + 1);
        if (at(i) != ']') {
            for (;;) {
                Json element;
                i = skipSpace(value(i, inner, depth + 1, element));
                KeyPair pair{};
                if (allPairs && pairOf(element, pair)) {
                    keys.push_back(pair);
                } else {
                    if (allPairs) {
                        // Not a list of pairs after all: the pairs so far become values again.
                        allPairs = false;
                        for (const KeyPair& k : keys)
                            elements.push_back(Json::array({k.time, k.value}));
                        keys = {};
                    }
                    elements.push_back(std::move(element));
                }
                if (at(i) == ']') break;
                if (at(i) != ',') throw NotTaken{};
                i = skipSpace(i + 1);
            }
        }
        if (allPairs && !keys.empty())
            holdKeys(std::move(keys), out);
        else
            out = std::move(elements);
        return i + 1;
    }

    // An array of values other than keys (the items, mostly) too large for one piece: its elements
    // are found first, then parsed on several threads. An element too large for a piece itself
    // is split here, as it is met.
    std::size_t splitArrayInParallel(std::size_t i, Place place, std::size_t depth, Json& out) {
        const Place inner = elementPlace(place);
        struct Span {
            std::size_t element, begin, end;
        };
        std::vector<Json> elements;
        std::vector<Span> spans;
        i = skipSpace(i + 1);
        if (at(i) != ']') {
            for (;;) {
                const int c = at(i);
                std::size_t end = c == '{' || c == '[' ? containerEnd(i, kPieceBytes)
                                  : c == '"'           ? textEnd(i)
                                                       : scalarEnd(i);
                elements.emplace_back();
                if (end == kNowhere && (c == '{' || c == '[')) {
                    end = value(i, inner, depth + 1, elements.back());
                } else {
                    if (end == kNowhere || end == i || end - i > kPieceBytes) throw NotTaken{};
                    spans.push_back({elements.size() - 1, i, end});
                }
                i = skipSpace(end);
                if (at(i) == ']') break;
                if (at(i) != ',') throw NotTaken{};
                i = skipSpace(i + 1);
            }
        }
        const std::size_t workers = fileThreadsFor(spans.size());
        std::vector<FastReader> readers;
        readers.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w)
            readers.push_back(FastReader(data_, size_, readable_));
        std::vector<KeyLists> lists(spans.size());
        std::vector<FoundBareItem> bare(spans.size());
        runTasks(spans.size(), workers, [&](std::size_t task, std::size_t worker) {
            FastReader& reader = readers[worker];
            reader.lists_ = &lists[task];
            bare[task].worker = static_cast<std::uint16_t>(worker);
            reader.found_ = &bare[task];
            const Span& span = spans[task];
            reader.parsePiece(span.begin, span.end, inner, depth + 1, elements[span.element]);
        });
        // The bare items' names join the document's in the order of the text.
        for (std::size_t task = 0; task < spans.size(); ++task) {
            const FoundBareItem& found = bare[task];
            if (!found.found) continue;
            if (bare_ == nullptr) throw NotTaken{};
            const std::string_view name(readers[found.worker].pieceNames_.data() + found.offset, found.length);
            if (!bare_->add(spans[task].element, static_cast<ItemKind>(found.kind), name)) throw NotTaken{};
        }
        // The pieces' key lists join the document's in the order of the text.
        for (std::size_t task = 0; task < spans.size(); ++task) {
            if (lists[task].empty()) continue;
            const std::size_t offset = lists_->size();
            if (offset > 0) shiftKeyLists(elements[spans[task].element], offset);
            for (std::vector<KeyPair>& keys : lists[task])
                lists_->push_back(std::move(keys));
        }
        if (bare_ != nullptr) bare_->trim();
        out = Json::array();
        out.get_ref<Json::array_t&>() = std::move(elements);
        return i + 1;
    }

    // Past the closing quote of a field name without escapes, control characters or bytes
    // outside ASCII (any other name goes to the general parser).
    std::size_t plainNameEnd(std::size_t i) const {
        for (++i; i < size_; ++i) {
            const auto c = static_cast<unsigned char>(data_[i]);
            if (c == '"') return i + 1;
            if (c == '\\' || c < 0x20 || c >= 0x80) throw NotTaken{};
        }
        throw NotTaken{};
    }

    const char* data_;
    std::size_t size_;
    std::size_t readable_;
    KeyLists* lists_ = nullptr;  // where the key lists found go
    BareItems* bare_ = nullptr;  // where the bare items found go, or none for a piece's reader
    std::size_t itemIndex_ = 0;  // the index in /items of the item read now
    // A piece's reader: its bare item, whose name goes to pieceNames_.
    struct FoundBareItem {
        std::size_t offset = 0;
        std::uint32_t length = 0;
        std::uint16_t worker = 0;
        std::uint8_t kind = 0;
        bool found = false;
    };
    FoundBareItem* found_ = nullptr;
    std::string pieceNames_;
    simdjson::dom::parser parser_;
};

}  // namespace

bool readDocumentFast(std::string_view text, std::size_t readable, Document& out) {
    Document doc;
    try {
        FastReader(text, readable).read(doc);
    } catch (const NotTaken&) {
        return false;
    }
    out = std::move(doc);
    return true;
}

}  // namespace standin::scenefile
