// Writing scene files.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "standin/scene_file.h"
#include "standin/native_path.h"
#include "standin/parallel_tasks.h"
#include "standin/scene_file_json.h"

namespace standin {

using scenefile::Json;

namespace {

// Negative zero equals 0.0 under ==, so the sign bit is tested too. A tension of -0.0 therefore
// counts as set and is written out rather than dropped.
bool isPlusZero(double v) { return v == 0.0 && !std::signbit(v); }

bool isPair(const KeyData& k) {
    return k.shape == KeyShape::Tcb && isPlusZero(k.tension) && isPlusZero(k.continuity) && isPlusZero(k.bias);
}

// The shortest decimal that reads back as the same single-precision value.
Json floatJson(float f) {
    // JSON has no literal for infinities or NaN, so these take the same encoding as key values.
    if (!std::isfinite(f)) return scenefile::encodeNumber(f);
    char buffer[64];
    // to_chars adds no terminating NUL, which strtod needs, so one is stored at result.ptr. The
    // shortest text of a float is far below 64 characters, which leaves room for it.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    *result.ptr = '\0';
    const double shortest = std::strtod(buffer, nullptr);
    // For 0.1f the text is "0.1", which strtod reads as the double 0.1; that narrows back to 0.1f,
    // so the file shows 0.1 and not 0.10000000149011612. If the text reads back differently, as
    // under a locale with a decimal comma, the widened float is returned instead. The sign test is
    // there because == cannot tell -0.0 from 0.0.
    if (static_cast<float>(shortest) == f && std::signbit(shortest) == std::signbit(f)) return shortest;
    return static_cast<double>(f);
}

// The items are made as JSON values one at a time, but for their key lists and the texts of
// handlers' data, which stand in them as binary values: the keys, most of a scene, are written
// straight from the scene, and a text is not copied but for the moment it is written. The
// binary's subtype is twice the index in keys, or twice the index in texts and one.
struct HeldValues {
    std::vector<std::vector<KeyData>> keys;
    std::vector<const std::string*> texts;
    void clear() {
        keys.clear();
        texts.clear();
    }
};

Json heldKeys(HeldValues& held, std::vector<KeyData>&& keys) {
    if (keys.empty()) return Json::array();
    held.keys.push_back(std::move(keys));
    return Json::binary(Json::binary_t::container_type{}, 2 * (held.keys.size() - 1));
}

Json heldText(HeldValues& held, const std::string& text) {
    held.texts.push_back(&text);
    return Json::binary(Json::binary_t::container_type{}, 2 * (held.texts.size() - 1) + 1);
}

bool isHeldText(const Json& j) { return j.is_binary() && j.get_binary().subtype() % 2 == 1; }

// A value whose members are all numbers, texts, booleans or null: a key, the frame range, a
// selection. It stands on one line.
bool isFlat(const Json& j) {
    for (const Json& member : j) {
        if ((member.is_binary() && !isHeldText(member)) || (member.is_structured() && !member.empty())) return false;
    }
    return true;
}

void appendScalar(std::string& out, const Json& j) {
    // Texts that are no valid UTF-8 cannot be written as JSON; their bad bytes become U+FFFD.
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A number as Json::dump writes it.
void appendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buffer[64];
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// A key value as Json::dump writes encodeNumber's value.
void appendKeyValue(std::string& out, double v) {
    if (std::isnan(v))
        out += "\"NaN\"";
    else if (std::isinf(v))
        out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    else
        appendNumber(out, v);
}

// The times of keys come again and again (every channel keyed at the same frames): their text
// is kept, a time's bits choosing its slot.
class TimeTexts {
public:
    void append(std::string& out, double time) {
        std::uint64_t bits;
        std::memcpy(&bits, &time, sizeof bits);
        Slot& slot = slots_[(bits ^ (bits >> 29) ^ (bits >> 43)) % kSlots];
        if (!slot.used || slot.bits != bits) {
            std::string text;
            appendNumber(text, time);
            if (text.size() > sizeof slot.text) {
                out += text;
                return;
            }
            slot.used = true;
            slot.bits = bits;
            slot.size = static_cast<unsigned char>(text.size());
            std::memcpy(slot.text, text.data(), text.size());
        }
        out.append(slot.text, slot.size);
    }

private:
    static constexpr std::size_t kSlots = 4096;
    struct Slot {
        std::uint64_t bits = 0;
        bool used = false;
        unsigned char size = 0;
        char text[32];
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// The text goes out in pieces of about this size.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Past this many threads making the text, its writing to the file sets the pace.
constexpr std::size_t kMaxWritingThreads = 16;

class TextOut {
public:
    TextOut(const SceneTextSink& sink, std::uint64_t maxBytes) : sink_(&sink), maxBytes_(maxBytes) {
        text_.reserve(kPieceBytes + kPieceBytes / 4);
    }
    // Text for another thread, kept whole until it joins the rest in order.
    TextOut() = default;

    std::string& text() { return text_; }
    TimeTexts& times() { return times_; }
    bool refused() const { return refused_; }
    std::uint64_t total() const { return total_ + text_.size(); }

    void spillIfFull() {
        if (sink_ != nullptr && text_.size() >= kPieceBytes) spill();
    }
    void spill() {
        total_ += text_.size();
        if (!refused_ && total_ <= maxBytes_ && !text_.empty()) refused_ = !(*sink_)(text_);
        text_.clear();
        // The room of an outsize piece (an item of long texts) is not kept for the rest.
        if (text_.capacity() > 4 * kPieceBytes) {
            std::string().swap(text_);
            text_.reserve(kPieceBytes + kPieceBytes / 4);
        }
    }
    // The text written for a run of items on another thread, after what is here: a small one is
    // gathered with the rest, a larger one goes out as it is, not copied. Leaves piece empty.
    void add(std::string& piece) {
        if (piece.size() < kPieceBytes / 4) {
            text_ += piece;
            spillIfFull();
        } else {
            spill();
            text_.swap(piece);
            spill();
            text_.swap(piece);
        }
        piece.clear();
        // The room of an outsize run (an item of long texts) is not kept for the next ones.
        if (piece.capacity() > 4 * kPieceBytes) std::string().swap(piece);
    }

private:
    const SceneTextSink* sink_ = nullptr;
    std::uint64_t maxBytes_ = 0;
    std::uint64_t total_ = 0;
    bool refused_ = false;
    std::string text_;
    TimeTexts times_;
};

// A key on one line: [time, value], or an object with its shape and weights.
void appendKey(std::string& out, const KeyData& k, TimeTexts& times) {
    if (isPair(k)) {
        out += '[';
        times.append(out, k.time);
        out += ", ";
        appendKeyValue(out, k.value);
        out += ']';
        return;
    }
    out += "{\"time\": ";
    appendNumber(out, k.time);
    out += ", \"value\": ";
    appendKeyValue(out, k.value);
    if (k.shape != KeyShape::Tcb) {
        out += ", \"shape\": \"";
        out += scenefile::shapeName(k.shape);
        out += '"';
    }
    const std::pair<const char*, double> weights[] = {
        {", \"tension\": ", k.tension}, {", \"continuity\": ", k.continuity}, {", \"bias\": ", k.bias}};
    for (const auto& [field, weight] : weights) {
        if (isPlusZero(weight)) continue;
        out += field;
        appendNumber(out, weight);
    }
    out += '}';
}

// The layout of Json::dump(2), except that a flat array or object stands on one line.
void appendPretty(TextOut& text, const HeldValues& lists, const Json& j, int depth) {
    std::string& out = text.text();
    if (isHeldText(j)) {
        appendScalar(out, Json(*lists.texts[static_cast<std::size_t>(j.get_binary().subtype() / 2)]));
        return;
    }
    if (j.is_binary()) {
        // A key list: never empty, each key on its own line.
        const std::vector<KeyData>& keys = lists.keys[static_cast<std::size_t>(j.get_binary().subtype() / 2)];
        out += '[';
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0) out += ',';
            out += '\n';
            out.append(static_cast<std::size_t>(2 * (depth + 1)), ' ');
            appendKey(out, keys[i], text.times());
            text.spillIfFull();
        }
        out += '\n';
        out.append(static_cast<std::size_t>(2 * depth), ' ');
        out += ']';
        return;
    }
    if (!j.is_structured()) {
        appendScalar(out, j);
        return;
    }
    const bool object = j.is_object();
    if (j.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    const bool flat = isFlat(j);
    out += object ? '{' : '[';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (flat) {
            if (it != j.begin()) out += ' ';
        } else {
            out += '\n';
            out.append(static_cast<std::size_t>(2 * (depth + 1)), ' ');
        }
        if (object) {
            appendScalar(out, Json(it.key()));
            out += ": ";
        }
        appendPretty(text, lists, *it, depth + 1);
    }
    if (!flat) {
        out += '\n';
        out.append(static_cast<std::size_t>(2 * depth), ' ');
    }
    out += object ? '}' : ']';
}

Json streamJson(HeldValues& lists, const DataStream& data) {
    Json j = Json::array();
    for (const StreamValue& v : data) {
        Json entry = Json::object();
        switch (v.kind) {
            case StreamValue::Kind::Text:
                entry["text"] = heldText(lists, v.text);
                break;
            case StreamValue::Kind::Float:
                entry["float"] = floatJson(v.number);
                break;
            case StreamValue::Kind::Envelope:
                entry["envelope"] = heldKeys(lists, std::vector<KeyData>(v.keys));
                break;
        }
        j.push_back(std::move(entry));
    }
    return j;
}

// The keys of a group's envelopes and of its subgroups' (at most kMaxGroupDepth deep).
std::size_t groupKeyCount(const Scene& scene, GroupId group) {
    std::size_t keys = 0;
    for (EnvelopeId e = scene.nextEnvelope(group, kNone); e != kNone; e = scene.nextEnvelope(group, e))
        keys += scene.keyCount(e);
    for (GroupId sub = scene.nextGroup(group, kNone); sub != kNone; sub = scene.nextGroup(group, sub))
        keys += groupKeyCount(scene, sub);
    return keys;
}

// Where each run of items written together starts, and the end: runs of about a quarter of a
// piece of text, judged by the keys in the items' channels (some 50 bytes of text each).
std::vector<std::size_t> itemRuns(const Scene& scene, const std::vector<ItemId>& items) {
    constexpr std::size_t kKeysPerRun = kPieceBytes / 4 / 50;
    constexpr std::size_t kItemsPerRun = 512;
    std::vector<std::size_t> starts{0};
    std::size_t keys = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        keys += groupKeyCount(scene, scene.itemGroup(items[i]));
        if (keys >= kKeysPerRun || i + 1 - starts.back() >= kItemsPerRun) {
            starts.push_back(i + 1);
            keys = 0;
        }
    }
    if (starts.back() != items.size()) starts.push_back(items.size());
    return starts;
}

// The threads that make the text of the items: one per core (the writing of the text goes on
// beside them) up to what the memory allows, and one at least.
std::size_t writingThreadsFor(std::size_t runs) {
    const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({cores, kMaxWritingThreads, fileThreadMemoryLimit(), runs}));
}

class Writer {
public:
    explicit Writer(const Scene& scene) : scene_(scene) {
        std::size_t index = 0;
        // Indexes follow the order of scene.items(), the same order in which writeScene writes the
        // items, so an index reference matches the item's place in the file.
        for (const ItemId id : scene.items()) {
            index_[id] = index++;
            ++nameCount_[scene.name(id)];
        }
    }

    // An item by its name when that is unique, else by its index in the file.
    Json itemRef(ItemId id) const {
        // With items named Arm, Leg, Arm, the second is referred to as "Leg" and the others as 0
        // and 2. A text is thus a name and a number an index. An id outside scene.items() makes
        // at() throw.
        if (nameCount_.at(scene_.name(id)) == 1) return scene_.name(id);
        return index_.at(id);
    }

    Json envelopeJson(HeldValues& lists, EnvelopeId e) const {
        Json j = Json::object();
        j["name"] = scene_.envelopeName(e);
        j["keys"] = heldKeys(lists, scene_.keys(e));
        return j;
    }

    // A group's subgroups and envelopes, leaving out an item's own parameter channels. The
    // recursion is at most kMaxGroupDepth deep: createGroup refuses deeper groups.
    void fillGroup(HeldValues& lists, Json& j, GroupId g, ItemId item) const {
        Json envelopes = Json::array();
        for (EnvelopeId e = scene_.nextEnvelope(g, kNone); e != kNone; e = scene_.nextEnvelope(g, e)) {
            if (item != kNone && isParamEnvelope(item, e)) continue;
            envelopes.push_back(envelopeJson(lists, e));
        }
        Json groups = Json::array();
        for (GroupId sub = scene_.nextGroup(g, kNone); sub != kNone; sub = scene_.nextGroup(g, sub)) {
            Json child = Json::object();
            child["name"] = scene_.groupName(sub);
            fillGroup(lists, child, sub, kNone);
            groups.push_back(std::move(child));
        }
        if (!envelopes.empty() || item == kNone) j["envelopes"] = std::move(envelopes);
        if (!groups.empty() || item == kNone) j["groups"] = std::move(groups);
    }

    // Relies on an item's parameter envelopes having consecutive ids, starting at the first
    // Position channel. With fifteen channels and a first id of 20, ids 20 to 34 match.
    bool isParamEnvelope(ItemId item, EnvelopeId e) const {
        const EnvelopeId first = scene_.paramEnvelope(item, Param::Position, 0);
        return e >= first && e < first + kChannelsPerItem;
    }

    Json itemJson(HeldValues& lists, ItemId id, const std::vector<const StoredInstance*>& handlers) const {
        Json j = Json::object();
        j["kind"] = kindName(scene_.kind(id));
        j["name"] = scene_.name(id);
        if (scene_.parent(id) != kNone) j["parent"] = itemRef(scene_.parent(id));
        if (scene_.kind(id) == ItemKind::Bone) {
            j["owner"] = itemRef(scene_.owner(id));
            j["restLength"] = scene_.restLength(id);
        }
        Json motion = Json::object();
        Json drivers = Json::object();
        for (int p = 0; p < kParamCount; ++p) {
            for (int c = 0; c < 3; ++c) {
                const auto param = static_cast<Param>(p);
                const EnvelopeId e = scene_.paramEnvelope(id, param, c);
                if (scene_.keyCount(e) > 0) motion[channelName(param, c)] = heldKeys(lists, scene_.keys(e));
                if (const Driver* d = scene_.driver(id, param, c)) {
                    Json dj = Json::object();
                    if (!d->source.item.empty()) dj["item"] = d->source.item;
                    dj["groups"] = d->source.groups;
                    dj["channel"] = d->source.channel;
                    dj["offset"] = d->offset;
                    dj["factor"] = d->factor;
                    drivers[channelName(param, c)] = std::move(dj);
                }
            }
        }
        if (!motion.empty()) j["motion"] = std::move(motion);
        if (!drivers.empty()) j["drivers"] = std::move(drivers);
        fillGroup(lists, j, scene_.itemGroup(id), id);
        if (!handlers.empty()) {
            Json list = Json::array();
            for (const StoredInstance* inst : handlers) {
                Json h = Json::object();
                h["class"] = inst->className;
                h["server"] = inst->serverName;
                h["data"] = streamJson(lists, inst->kept != nullptr ? *inst->kept : inst->data);
                list.push_back(std::move(h));
            }
            j["handlers"] = std::move(list);
        }
        return j;
    }

private:
    // Held by reference, and the two maps are filled once in the constructor, so the scene must
    // outlive the writer and keep its items and names meanwhile.
    const Scene& scene_;
    std::map<ItemId, std::size_t> index_;
    std::map<std::string, std::size_t> nameCount_;
};

}  // namespace

std::uint64_t writeScene(const Scene& scene, const std::vector<StoredInstance>& instances, const SceneTextSink& sink,
                         std::uint64_t maxBytes, bool& sinkRefused, const SceneFileProgress& progress) {
    const Writer writer(scene);
    std::map<ItemId, std::vector<const StoredInstance*>> byItem;
    for (const StoredInstance& inst : instances) {
        if (scene.contains(inst.item)) byItem[inst.item].push_back(&inst);
    }
    // The document is written a member at a time and the items one by one, so that only one
    // item's values (less its keys) are held as Json at once, and the text goes out in pieces.
    TextOut text(sink, maxBytes);
    std::string& out = text.text();
    const HeldValues none;
    bool firstMember = true;
    const auto member = [&](const char* name, const Json& value) {
        out += firstMember ? "\n  " : ",\n  ";
        firstMember = false;
        appendScalar(out, Json(name));
        out += ": ";
        appendPretty(text, none, value, 1);
    };
    out += '{';
    member("format", scenefile::kFormatName);
    member("version", scenefile::kFormatVersion);
    member("fps", scene.fps());
    member("frames", Json{{"first", scene.firstFrame()}, {"last", scene.lastFrame()}});
    if (const std::optional<BakedSpan>& baked = scene.bakedSpan())
        member("baked", Json{{"from", baked->from}, {"to", baked->to}, {"spacing", baked->spacing}});
    out += ",\n  \"items\": ";
    const std::vector<ItemId> items = scene.items();
    if (items.empty()) out += "[]";
    // The items are written in runs of a quarter piece or so, on as many threads as there are
    // cores, each run into a text of its own; this thread sends the texts out in order as they
    // are done, while the threads go on with the runs after them. The scene is only read meanwhile.
    const std::vector<std::size_t> runStarts = itemRuns(scene, items);
    const std::size_t runCount = runStarts.size() - 1;
    const std::size_t workers = writingThreadsFor(runCount);
    // Enough runs ahead that the threads seldom wait for the writing of the text, or it for them.
    const std::size_t ahead = std::min(runCount, 2 * workers);
    std::vector<TextOut> runTexts(ahead);
    const auto writeRun = [&](std::size_t run, std::size_t) {
        TextOut& runText = runTexts[run % ahead];
        HeldValues runLists;
        for (std::size_t i = runStarts[run]; i < runStarts[run + 1]; ++i) {
            runText.text() += i == 0 ? "[\n    " : ",\n    ";
            const auto found = byItem.find(items[i]);
            runLists.clear();
            const Json item = writer.itemJson(
                runLists, items[i], found == byItem.end() ? std::vector<const StoredInstance*>{} : found->second);
            appendPretty(runText, runLists, item, 2);
        }
    };
    const auto sendRun = [&](std::size_t run) {
        text.add(runTexts[run % ahead].text());
        if (progress) progress(static_cast<double>(runStarts[run + 1]) / static_cast<double>(items.size()));
        return !text.refused();
    };
    runInOrder(runCount, workers, ahead, writeRun, sendRun);
    if (!items.empty()) out += "\n  ]";
    Json groups = Json::array();
    HeldValues lists;
    for (GroupId g = scene.nextGroup(kNone, kNone); g != kNone; g = scene.nextGroup(kNone, g)) {
        if (scene.groupItem(g) != kNone) continue;
        Json gj = Json::object();
        gj["name"] = scene.groupName(g);
        writer.fillGroup(lists, gj, g, kNone);
        groups.push_back(std::move(gj));
    }
    if (!groups.empty()) {
        out += ",\n  \"groups\": ";
        appendPretty(text, lists, groups, 1);
    }
    Json selection = Json::array();
    for (const ItemId id : scene.selection())
        selection.push_back(writer.itemRef(id));
    member("selection", selection);
    out += "\n}\n";
    text.spill();
    if (workers > 1) {
        runTexts.clear();
        returnFreedMemory();
    }
    sinkRefused = text.refused();
    return text.total();
}

std::string writeScene(const Scene& scene, const std::vector<StoredInstance>& instances) {
    std::string whole;
    bool refused = false;
    writeScene(
        scene, instances,
        [&](std::string_view piece) {
            whole.append(piece);
            return true;
        },
        std::numeric_limits<std::uint64_t>::max(), refused);
    return whole;
}

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        error = path + ": cannot open for writing: " + std::strerror(errno);
        return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

}  // namespace standin
