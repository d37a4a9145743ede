// Writing scene files.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "standin/scene_file.h"
#include "standin/native_path.h"
#include "standin/scene_file_json.h"

namespace standin {

using scenefile::Json;

namespace {

bool isPlusZero(double v) { return v == 0.0 && !std::signbit(v); }

Json keyJson(const KeyData& k) {
    if (k.shape == KeyShape::Tcb && isPlusZero(k.tension) && isPlusZero(k.continuity) && isPlusZero(k.bias)) {
        Json pair = Json::array();
        pair.push_back(k.time);
        pair.push_back(scenefile::encodeNumber(k.value));
        return pair;
    }
    Json j = Json::object();
    j["time"] = k.time;
    j["value"] = scenefile::encodeNumber(k.value);
    if (k.shape != KeyShape::Tcb) j["shape"] = scenefile::shapeName(k.shape);
    if (!isPlusZero(k.tension)) j["tension"] = k.tension;
    if (!isPlusZero(k.continuity)) j["continuity"] = k.continuity;
    if (!isPlusZero(k.bias)) j["bias"] = k.bias;
    return j;
}

Json keysJson(const std::vector<KeyData>& keys) {
    Json j = Json::array();
    for (const KeyData& k : keys)
        j.push_back(keyJson(k));
    return j;
}

// The shortest decimal that reads back as the same single-precision value.
Json floatJson(float f) {
    if (!std::isfinite(f)) return scenefile::encodeNumber(f);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    *result.ptr = '\0';
    const double shortest = std::strtod(buffer, nullptr);
    if (static_cast<float>(shortest) == f && std::signbit(shortest) == std::signbit(f)) return shortest;
    return static_cast<double>(f);
}

Json streamJson(const DataStream& data) {
    Json j = Json::array();
    for (const StreamValue& v : data) {
        Json entry = Json::object();
        switch (v.kind) {
            case StreamValue::Kind::Text:
                entry["text"] = v.text;
                break;
            case StreamValue::Kind::Float:
                entry["float"] = floatJson(v.number);
                break;
            case StreamValue::Kind::Envelope:
                entry["envelope"] = keysJson(v.keys);
                break;
        }
        j.push_back(std::move(entry));
    }
    return j;
}

// A value whose members are all numbers, texts, booleans or null: a key, the frame range, a
// selection. It stands on one line.
bool isFlat(const Json& j) {
    for (const Json& member : j) {
        if (member.is_structured() && !member.empty()) return false;
    }
    return true;
}

void appendScalar(std::string& out, const Json& j) {
    // Texts that are no valid UTF-8 cannot be written as JSON; their bad bytes become U+FFFD.
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The layout of Json::dump(2), except that a flat array or object stands on one line.
void appendPretty(std::string& out, const Json& j, int depth) {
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
        appendPretty(out, *it, depth + 1);
    }
    if (!flat) {
        out += '\n';
        out.append(static_cast<std::size_t>(2 * depth), ' ');
    }
    out += object ? '}' : ']';
}

class Writer {
public:
    explicit Writer(const Scene& scene) : scene_(scene) {
        std::size_t index = 0;
        for (const ItemId id : scene.items()) {
            index_[id] = index++;
            ++nameCount_[scene.name(id)];
        }
    }

    // An item by its name when that is unique, else by its index in the file.
    Json itemRef(ItemId id) const {
        if (nameCount_.at(scene_.name(id)) == 1) return scene_.name(id);
        return index_.at(id);
    }

    Json envelopeJson(EnvelopeId e) const {
        Json j = Json::object();
        j["name"] = scene_.envelopeName(e);
        j["keys"] = keysJson(scene_.keys(e));
        return j;
    }

    // A group's subgroups and envelopes, leaving out an item's own parameter channels. The
    // recursion is at most kMaxGroupDepth deep: createGroup refuses deeper groups.
    void fillGroup(Json& j, GroupId g, ItemId item) const {
        Json envelopes = Json::array();
        for (EnvelopeId e = scene_.nextEnvelope(g, kNone); e != kNone; e = scene_.nextEnvelope(g, e)) {
            if (item != kNone && isParamEnvelope(item, e)) continue;
            envelopes.push_back(envelopeJson(e));
        }
        Json groups = Json::array();
        for (GroupId sub = scene_.nextGroup(g, kNone); sub != kNone; sub = scene_.nextGroup(g, sub)) {
            Json child = Json::object();
            child["name"] = scene_.groupName(sub);
            fillGroup(child, sub, kNone);
            groups.push_back(std::move(child));
        }
        if (!envelopes.empty() || item == kNone) j["envelopes"] = std::move(envelopes);
        if (!groups.empty() || item == kNone) j["groups"] = std::move(groups);
    }

    bool isParamEnvelope(ItemId item, EnvelopeId e) const {
        const EnvelopeId first = scene_.paramEnvelope(item, Param::Position, 0);
        return e >= first && e < first + kChannelsPerItem;
    }

    Json itemJson(ItemId id, const std::vector<const StoredInstance*>& handlers) const {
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
                if (scene_.keyCount(e) > 0) motion[channelName(param, c)] = keysJson(scene_.keys(e));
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
        fillGroup(j, scene_.itemGroup(id), id);
        if (!handlers.empty()) {
            Json list = Json::array();
            for (const StoredInstance* inst : handlers) {
                Json h = Json::object();
                h["class"] = inst->className;
                h["server"] = inst->serverName;
                h["data"] = streamJson(inst->data);
                list.push_back(std::move(h));
            }
            j["handlers"] = std::move(list);
        }
        return j;
    }

private:
    const Scene& scene_;
    std::map<ItemId, std::size_t> index_;
    std::map<std::string, std::size_t> nameCount_;
};

}  // namespace

std::string writeScene(const Scene& scene, const std::vector<StoredInstance>& instances) {
    const Writer writer(scene);
    std::map<ItemId, std::vector<const StoredInstance*>> byItem;
    for (const StoredInstance& inst : instances) {
        if (scene.contains(inst.item)) byItem[inst.item].push_back(&inst);
    }
    // The document is written a member at a time and the items one by one, so that only one
    // item's values are held as Json at once.
    std::string out = "{";
    bool firstMember = true;
    const auto member = [&](const char* name, const Json& value) {
        out += firstMember ? "\n  " : ",\n  ";
        firstMember = false;
        appendScalar(out, Json(name));
        out += ": ";
        appendPretty(out, value, 1);
    };
    member("format", scenefile::kFormatName);
    member("version", scenefile::kFormatVersion);
    member("fps", scene.fps());
    member("frames", Json{{"first", scene.firstFrame()}, {"last", scene.lastFrame()}});
    if (const std::optional<BakedSpan>& baked = scene.bakedSpan())
        member("baked", Json{{"from", baked->from}, {"to", baked->to}, {"spacing", baked->spacing}});
    out += ",\n  \"items\": ";
    if (scene.items().empty()) out += "[]";
    bool firstItem = true;
    for (const ItemId id : scene.items()) {
        out += firstItem ? "[\n    " : ",\n    ";
        firstItem = false;
        const auto found = byItem.find(id);
        appendPretty(
            out, writer.itemJson(id, found == byItem.end() ? std::vector<const StoredInstance*>{} : found->second), 2);
    }
    if (!firstItem) out += "\n  ]";
    Json groups = Json::array();
    for (GroupId g = scene.nextGroup(kNone, kNone); g != kNone; g = scene.nextGroup(kNone, g)) {
        if (scene.groupItem(g) != kNone) continue;
        Json gj = Json::object();
        gj["name"] = scene.groupName(g);
        writer.fillGroup(gj, g, kNone);
        groups.push_back(std::move(gj));
    }
    if (!groups.empty()) member("groups", groups);
    Json selection = Json::array();
    for (const ItemId id : scene.selection())
        selection.push_back(writer.itemRef(id));
    member("selection", selection);
    out += "\n}\n";
    return out;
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
