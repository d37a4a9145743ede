/*
 * Answers the plug-in's service calls from plain vectors held by one Host, so a test can build a
 * scene, run plug-in code and then look at what was asked and written. A handle is a vector index
 * cast to a pointer; a service entry turns it back into an index, checks its range and replies
 * from the vector. The constructor puts the host's tables into qm::hostServices and the destructor
 * puts the earlier ones back, so a Host must exist before a service entry is called. The text,
 * float and rotation callbacks find their Stream or Host through the data pointer they are given.
 */
#include "support/fake_host.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fake {

namespace {

// Set by the constructor and cleared by the destructor. The service entries are plain functions
// without a context argument, so this is how they find their host.
Host* currentHost = nullptr;

// Handles carry a number and point at no memory, so they must not be dereferenced. Item 3 becomes
// a pointer of value 3, and 0 becomes null, which matches entry 0 standing for none.
template <class Handle>
Handle toHandle(int id) {
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(id));
}
int fromHandle(const void* handle) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(handle)); }

// Room reserved for the keys of each envelope as it is added. Creating a key beyond that room
// aborts the test in keep().
constexpr std::size_t kKeysPerEnvelope = 256;
// Room for the key writes and, separately, for the rotation writes of one host. A longer run has
// to clear the vectors on its way; clearing keeps their capacity.
constexpr std::size_t kKeptWrites = 4096;

// Hands back the current host as well as noting the call, so an entry starts with this one line.
// Throws through Host::current() when there is no host.
Host& log(const char* call) {
    Host& host = Host::current();
    if (host.logsCalls) host.calls.emplace_back(call);
    return host;
}

// Records kept within the room reserved for them: growing would allocate inside a plug-in call.
template <typename Record>
void keep(std::vector<Record>& records, const Record& record) {
    // The test is on capacity, so a vector must have had reserve() called before it comes here:
    // one that never did has capacity 0 and aborts on its first record.
    if (records.size() == records.capacity()) std::abort();
    records.push_back(record);
}

// Index 0 is refused together with those past the end, so a null handle needs no check of its own.
// With four entries, 1 to 3 pass.
bool knownItem(const Host& host, int i) { return i > 0 && i < static_cast<int>(host.items.size()); }
bool knownGroup(const Host& host, int g) { return g > 0 && g < static_cast<int>(host.groups.size()); }
bool knownEnvelope(const Host& host, int e) { return e > 0 && e < static_cast<int>(host.envelopes.size()); }

// Keys are (envelope << 16) | (index + 1).
HostKey keyHandle(int envelopeId, std::size_t index) {
    // Envelope 3, index 0 gives 0x30001. The envelope in the upper half lets keySet and keyGet
    // refuse a key that belongs to another envelope. The index is a position in the key vector, so
    // handles stay good only while keys are neither removed nor reordered.
    return toHandle<HostKey>((envelopeId << 16) | static_cast<int>(index + 1));
}

// The step behind the child, bone, group and channel walks. For {4, 7, 9}, a previous of 0 gives
// 4, 4 gives 7, and 9 gives 0, which becomes the null handle that ends the walk. A previous that
// is not in the list also gives 0.
int after(const std::vector<int>& list, int previous) {
    if (previous == 0) return list.empty() ? 0 : list.front();
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i] == previous) return list[i + 1];
    }
    return 0;
}

// For bones the item is the object that owns them, and the answer is the first entry of its bone
// list. Other kinds are searched through the whole scene in order of creation.
HostItem HOST_CALL first(std::int32_t kind, HostItem item) {
    Host& host = log("first");
    if (kind == HOST_ITEM_BONE) {
        if (!knownItem(host, id(item))) return nullptr;
        return fake::item(after(host.items[id(item)].bones, 0));
    }
    // The search by kind covers the scene, so it takes no item; giving one finds nothing.
    if (item != nullptr) return nullptr;
    for (int i = 1; i < static_cast<int>(host.items.size()); ++i) {
        if (host.items[i].kind == kind) return fake::item(i);
    }
    return nullptr;
}

HostItem HOST_CALL next(HostItem item) {
    Host& host = log("next");
    const int i = id(item);
    if (!knownItem(host, i)) return nullptr;
    // A bone's successor comes from its owner's list, not from its siblings. A bone added without
    // an owner looks in entry 0, whose bone list addBone never fills, and so ends the walk.
    if (host.items[i].kind == HOST_ITEM_BONE) return fake::item(after(host.items[host.items[i].owner].bones, i));
    for (int j = i + 1; j < static_cast<int>(host.items.size()); ++j) {
        if (host.items[j].kind == host.items[i].kind) return fake::item(j);
    }
    return nullptr;
}

HostItem HOST_CALL firstChild(HostItem parent) {
    Host& host = log("firstChild");
    // A null parent is let through on purpose: it reads entry 0, whose children are the top level
    // items.
    if (parent != nullptr && !knownItem(host, id(parent))) return nullptr;
    return fake::item(after(host.items[id(parent)].children, 0));
}

HostItem HOST_CALL nextChild(HostItem parent, HostItem previous) {
    Host& host = log("nextChild");
    if (parent != nullptr && !knownItem(host, id(parent))) return nullptr;
    return fake::item(after(host.items[id(parent)].children, id(previous)));
}

// The count is kept per item and does not depend on logsCalls, so queries can be counted with the
// log off. An item at the top level has parent 0 and answers null.
HostItem HOST_CALL parentOf(HostItem item) {
    Host& host = log("parent");
    if (!knownItem(host, id(item))) return nullptr;
    Item& entry = host.items[id(item)];
    ++entry.parentQueries;
    return fake::item(entry.parent);
}

std::int32_t HOST_CALL kindOf(HostItem item) {
    Host& host = log("type");
    return knownItem(host, id(item)) ? host.items[id(item)].kind : -1;
}

// The text belongs to the item's own string, so the pointer holds only until the item is renamed
// or the item vector grows.
const char* HOST_CALL nameOf(HostItem item) {
    Host& host = log("name");
    if (!knownItem(host, id(item)) || !host.items[id(item)].named) return nullptr;
    return host.items[id(item)].name.c_str();
}

void HOST_CALL param(HostItem item, std::int32_t code, double, double out[3]) {
    Host& host = log("param");
    if (host.logsCalls) host.paramCodes.push_back(code);
    // The code has already been recorded in paramCodes at this point, so a request for an unknown
    // item or a code outside 0 to 15 still shows there, but not in an item's paramQueries.
    if (!knownItem(host, id(item)) || code < 0 || code >= 16) return;
    Item& entry = host.items[id(item)];
    ++entry.paramQueries[static_cast<std::size_t>(code)];
    // An unset parameter counts as a query, yet the caller keeps whatever it had in out.
    if (const auto& value = entry.params[static_cast<std::size_t>(code)]) {
        out[0] = (*value)[0];
        out[1] = (*value)[1];
        out[2] = (*value)[2];
    }
}

HostChanGroup HOST_CALL chanGroup(HostItem item) {
    Host& host = log("chanGroup");
    return knownItem(host, id(item)) ? fake::group(host.items[id(item)].group) : nullptr;
}

double HOST_CALL restLength(HostItem bone) {
    Host& host = log("restLength");
    return knownItem(host, id(bone)) ? host.items[id(bone)].restLength : 0.0;
}

// A null parent walks the groups whose parent is 0, among them the own group of each item, since
// addItem creates those there.
HostChanGroup HOST_CALL nextGroup(HostChanGroup parent, HostChanGroup previous) {
    Host& host = log("nextGroup");
    return fake::group(after(host.childGroups(id(parent)), id(previous)));
}

// A channel and its envelope share one index, which is why channelEnvelope only changes the
// handle's type.
HostChannel HOST_CALL nextChannel(HostChanGroup group, HostChannel previous) {
    Host& host = log("nextChannel");
    return toHandle<HostChannel>(after(host.envelopesIn(id(group)), fromHandle(previous)));
}

const char* HOST_CALL groupName(HostChanGroup group) {
    Host& host = log("groupName");
    if (!knownGroup(host, id(group)) || !host.groups[id(group)].named) return nullptr;
    return host.groups[id(group)].name.c_str();
}

const char* HOST_CALL channelName(HostChannel channel) {
    Host& host = log("channelName");
    const int e = fromHandle(channel);
    return knownEnvelope(host, e) ? host.envelopes[e].name.c_str() : nullptr;
}

HostEnvelope HOST_CALL channelEnvelope(HostChannel channel) {
    Host& host = log("channelEnvelope");
    const int e = fromHandle(channel);
    return knownEnvelope(host, e) ? fake::envelope(e) : nullptr;
}

// The time is ignored and the keys play no part: the answer is the envelope's value member, so
// writing a key does not change what is read here.
double HOST_CALL envelopeValue(HostEnvelope envelope, double) {
    Host& host = log("envelopeValue");
    return knownEnvelope(host, id(envelope)) ? host.envelopes[id(envelope)].value : 0.0;
}

// A null group is refused here, whereas createGroup takes a null parent as the top level. Names
// are not compared with existing ones, so creating the same name twice gives two envelopes.
HostEnvelope HOST_CALL createEnvelope(HostChanGroup group, const char* name, std::int32_t type) {
    Host& host = log("create");
    if (group == nullptr) return nullptr;
    const int e = host.addEnvelope(name, id(group));
    host.envelopes[e].type = type;
    return fake::envelope(e);
}

HostChanGroup HOST_CALL createGroup(HostChanGroup parent, const char* name) {
    Host& host = log("createGroup");
    return fake::group(host.addGroup(name, id(parent)));
}

HostKey HOST_CALL findKey(HostEnvelope envelope, double time) {
    Host& host = log("findKey");
    const int e = id(envelope);
    if (!knownEnvelope(host, e)) return nullptr;
    const auto& keys = host.envelopes[e].keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // The comparison is exact: a key at 0.3 is not found by asking for 0.1 + 0.2.
        if (keys[k].first == time) return keyHandle(e, k);
    }
    return nullptr;
}

HostKey HOST_CALL createKey(HostEnvelope envelope, double time, double value) {
    Host& host = log("createKey");
    const int e = id(envelope);
    if (!knownEnvelope(host, e)) return nullptr;
    // Noted before the search, so changing an existing key leaves a record too. Writing 1.0 and
    // then 2.0 at time 0 ends with one key of 2.0 and two records.
    keep(host.keyWrites, KeyWrite{envelope, time, value});
    auto& keys = host.envelopes[e].keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].first == time) {
            keys[k].second = value;  // a key at exactly that time takes the value
            return keyHandle(e, k);
        }
    }
    // New keys go to the end, not into time order, so the handles given out earlier keep their
    // index.
    keep(keys, std::pair<double, double>(time, value));
    return keyHandle(e, keys.size() - 1);
}

std::int32_t HOST_CALL keySet(HostEnvelope envelope, HostKey key, std::int32_t code, void* value) {
    Host& host = log("keySet");
    const int e = id(envelope);
    const int k = (fromHandle(key) & 0xFFFF) - 1;
    // A null key gives k = -1 but is turned away here before k is used, because its upper half is
    // 0 and a known envelope is at least 1.
    if (!knownEnvelope(host, e) || (fromHandle(key) >> 16) != e || code != HOST_KEY_VALUE) return 0;
    auto& stored = host.envelopes[e].keys.at(static_cast<std::size_t>(k));
    stored.second = *static_cast<double*>(value);
    // The caller passes only a handle, so the time of the record comes from the stored key.
    keep(host.keyWrites, KeyWrite{envelope, stored.first, stored.second});
    return 1;
}

std::int32_t HOST_CALL keyGet(HostEnvelope envelope, HostKey key, std::int32_t code, void* value) {
    Host& host = log("keyGet");
    const int e = id(envelope);
    const int k = (fromHandle(key) & 0xFFFF) - 1;
    if (!knownEnvelope(host, e) || (fromHandle(key) >> 16) != e) return 0;
    const auto& found = host.envelopes[e].keys.at(static_cast<std::size_t>(k));
    if (code == HOST_KEY_VALUE) {
        *static_cast<double*>(value) = found.second;
    } else if (code == HOST_KEY_TIME) {
        *static_cast<double*>(value) = found.first;
    } else {
        // Codes other than value and time fail and leave the caller's value as it was.
        return 0;
    }
    return 1;
}

Stream& streamOf(void* data) { return *static_cast<Stream*>(data); }

std::int32_t HOST_CALL saveEnvelope(HostEnvelope envelope, const HostSaveState* state) {
    Host& host = log("save");
    Stream::Value value;
    value.kind = Stream::Value::envelope;
    // An unknown envelope still adds an entry, with no keys, so the entries that follow keep their
    // place for the reader.
    if (knownEnvelope(host, id(envelope))) value.keys = host.envelopes[static_cast<std::size_t>(id(envelope))].keys;
    streamOf(state->data).values.push_back(value);
    return 1;
}

std::int32_t HOST_CALL loadEnvelope(HostEnvelope envelope, const HostLoadState* state) {
    Host& host = log("load");
    Stream& stream = streamOf(state->data);
    // At the end, or at an entry of another kind, the load fails without moving readPosition, so
    // the next read meets the same entry.
    if (stream.readPosition >= stream.values.size() ||
        stream.values[stream.readPosition].kind != Stream::Value::envelope) {
        return 0;
    }
    const Stream::Value& value = stream.values[stream.readPosition++];
    // The loaded keys replace those the envelope had; nothing is merged. The entry is used up even
    // when the envelope is unknown.
    if (knownEnvelope(host, id(envelope))) host.envelopes[static_cast<std::size_t>(id(envelope))].keys = value.keys;
    return 1;
}

void HOST_CALL writeText(void* data, const char* text) {
    // The kind stays at its default, text. A null pointer is stored as an empty text.
    Stream::Value value;
    value.textValue = text ? text : "";
    streamOf(data).values.push_back(value);
}

// Each float becomes an entry of its own, so three floats written in one call can be read back one
// at a time.
void HOST_CALL writeFloats(void* data, const float* values, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        Stream::Value value;
        value.kind = Stream::Value::number;
        value.numberValue = values[i];
        streamOf(data).values.push_back(value);
    }
}

std::int32_t HOST_CALL readText(void* data, char* buffer, std::int32_t limit) {
    Stream& stream = streamOf(data);
    // The limit is noted before the check, so a read that delivers nothing shows in textLimits as
    // well.
    stream.textLimits.push_back(limit);
    if (stream.readPosition >= stream.values.size() || stream.values[stream.readPosition].kind != Stream::Value::text) {
        return -1;  // delivers nothing and leaves the buffer as it is
    }
    // A longer text is cut and its rest is lost, since the entry is used up. "Shoulder" with a
    // limit of 4 gives "Shou" and returns 4, but copies 5 bytes with the closing zero, so the
    // buffer needs room for limit + 1.
    const std::string text = stream.values[stream.readPosition++].textValue.substr(0, static_cast<std::size_t>(limit));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<std::int32_t>(text.size());
}

// Stops early at the end or at an entry that is no number, and returns how many floats were
// delivered; the rest of values is left alone.
std::int32_t HOST_CALL readFloats(void* data, float* values, std::int32_t count) {
    Stream& stream = streamOf(data);
    std::int32_t read = 0;
    while (read < count && stream.readPosition < stream.values.size() &&
           stream.values[stream.readPosition].kind == Stream::Value::number) {
        values[read++] = stream.values[stream.readPosition++].numberValue;
    }
    return read;
}

void HOST_CALL readRotation(void* data, std::int32_t param, double, double out[3]) {
    // A request for another parameter leaves out untouched and is not counted in rotationReads.
    if (param != HOST_PARAM_ROTATION) return;
    Host& host = *static_cast<Host*>(data);
    ++host.rotationReads;
    out[0] = host.keyedRotation[0];
    out[1] = host.keyedRotation[1];
    out[2] = host.keyedRotation[2];
}

// The write is only recorded: keyedRotation keeps its value, so a later read still answers the
// keyed rotation. The parameter code is stored unchecked, which lets a test see a write to the
// wrong one.
void HOST_CALL writeRotation(void* data, std::int32_t param, const double value[3]) {
    Host& host = *static_cast<Host*>(data);
    keep(host.rotationWrites, RotationWrite{param, {value[0], value[1], value[2]}});
}

const HostItem* HOST_CALL selectedItems() {
    Host& host = log("selectedItems");
    // Static, so that the returned pointer outlives the call; the next call overwrites the list.
    // The closing null marks the end, and with nothing selected it is the only entry.
    static std::vector<HostItem> list;
    list.clear();
    for (int i : host.selection)
        list.push_back(fake::item(i));
    list.push_back(nullptr);
    return list.data();
}

}  // namespace

// The service entries call these with fake:: in front where a parameter named item, group or
// envelope would hide the function.
HostItem item(int id) { return toHandle<HostItem>(id); }
int id(HostItem item) { return fromHandle(item); }
HostChanGroup group(int id) { return toHandle<HostChanGroup>(id); }
int id(HostChanGroup group) { return fromHandle(group); }
HostEnvelope envelope(int id) { return toHandle<HostEnvelope>(id); }
int id(HostEnvelope envelope) { return fromHandle(envelope); }

// Hands out the addresses of the host's own tables, not copies, so an entry that a test empties
// later is also gone for whoever kept the pointer.
void* HOST_CALL lookup(const char* name, std::int32_t /*useCode*/) {
    Host& host = log("lookup");
    const std::string wanted = name ? name : "";
    if (wanted == HOST_ITEM_INFO_NAME) return &host.itemInfo;
    if (wanted == HOST_BONE_INFO_NAME) return &host.boneInfo;
    if (wanted == HOST_CHANNEL_INFO_NAME) return &host.channelInfo;
    if (wanted == HOST_ENVELOPE_SERVICE_NAME) return &host.envelopeFuncs;
    if (wanted == HOST_INTERFACE_INFO_NAME && host.offersInterfaceInfo) return &host.interfaceInfo;
    return nullptr;
}

HostSaveState Stream::saveState() { return {this, writeText, writeFloats}; }
// Reading goes on from readPosition, which is not reset here: loading the same block again needs
// it set to 0 first. The state points at this Stream, which must stay in place while it is used.
HostLoadState Stream::loadState() { return {this, readText, readFloats}; }

Host::Host() : saved_(qm::hostServices) {
    // Thrown before anything is changed, so the host that already exists stays in force.
    if (currentHost != nullptr) throw std::logic_error("one fake host at a time");
    currentHost = this;
    keyWrites.reserve(kKeptWrites);
    rotationWrites.reserve(kKeptWrites);
    // These lists are positional: the functions must stand in the order of the table's members.
    itemInfo = {first, next, firstChild, nextChild, parentOf, kindOf, nameOf, param, chanGroup};
    boneInfo = {restLength};
    channelInfo = {nextGroup, nextChannel, groupName, channelName, channelEnvelope, envelopeValue};
    envelopeFuncs.create = createEnvelope;
    envelopeFuncs.createGroup = createGroup;
    envelopeFuncs.findKey = findKey;
    envelopeFuncs.createKey = createKey;
    envelopeFuncs.keySet = keySet;
    envelopeFuncs.keyGet = keyGet;
    envelopeFuncs.save = saveEnvelope;
    envelopeFuncs.load = loadEnvelope;
    interfaceInfo = {selectedItems};
    // The services are pointers into this object, which is one reason a Host cannot be copied.
    qm::hostServices = services();
}

Host::~Host() {
    qm::hostServices = saved_;
    currentHost = nullptr;
}

Host& Host::current() {
    if (currentHost == nullptr) throw std::logic_error("no fake host");
    return *currentHost;
}

qm::HostServices Host::services() { return {lookup, &itemInfo, &boneInfo, &channelInfo, &envelopeFuncs}; }

int Host::addItem(const std::string& name, int parent, std::int32_t kind) {
    Item added;
    added.name = name;
    added.kind = kind;
    added.parent = parent;
    added.group = addGroup(name, 0);
    items.push_back(added);
    const int created = static_cast<int>(items.size()) - 1;
    // The parent is looked up after the push_back, because growing the vector may move its
    // entries. Parent 0 adds to the top level; another parent must already exist.
    items[static_cast<std::size_t>(parent)].children.push_back(created);
    return created;
}

// Parent and owner are separate: the parent places the bone in the hierarchy, the owner lists it
// for the bone queries. Owner 0 leaves it out of those.
int Host::addBone(const std::string& name, int parent, double length, int owner) {
    const int bone = addItem(name, parent, HOST_ITEM_BONE);
    items[bone].restLength = length;
    items[bone].owner = owner;
    if (owner != 0) items[owner].bones.push_back(bone);
    return bone;
}

// The bones hang one under the other but share the root as owner, so first and next list them as
// upper, middle, end.
Arm Host::addArm(double upperLength, double middleLength, double endLength) {
    Arm arm{};
    arm.root = addItem("Shoulder");
    arm.upper = addBone("UpperArm", arm.root, upperLength, arm.root);
    arm.middle = addBone("Forearm", arm.upper, middleLength, arm.root);
    arm.end = addBone("Hand", arm.middle, endLength, arm.root);
    arm.controller = addItem("HandCtrl");
    return arm;
}

int Host::addGroup(const std::string& name, int parent) {
    groups.push_back(Group{name, true, parent});
    return static_cast<int>(groups.size()) - 1;
}

int Host::addEnvelope(const std::string& name, int inGroup, double value) {
    envelopes.push_back(Envelope{name, inGroup, HOST_ENVELOPE_TYPE_NUMBER, {}, value});
    // Reserved on the stored envelope rather than before the push_back, as copying a vector does
    // not carry its spare capacity along.
    envelopes.back().keys.reserve(kKeysPerEnvelope);
    return static_cast<int>(envelopes.size()) - 1;
}

// Throws when the item does not exist or the code is above 15.
void Host::setParam(int item, std::int32_t code, double a, double b, double c) {
    items.at(static_cast<std::size_t>(item)).params.at(static_cast<std::size_t>(code)) = std::array<double, 3>{a, b, c};
}

std::optional<double> Host::keyAt(int envelope, double time) const {
    for (const auto& [keyTime, value] : envelopes.at(static_cast<std::size_t>(envelope)).keys) {
        if (keyTime == time) return value;
    }
    return std::nullopt;
}

HostMotionAccess Host::access(int item, double time) {
    // The first member is the data pointer that readRotation and writeRotation cast back to Host.
    return HostMotionAccess{this, fake::item(item), 0, time, readRotation, writeRotation};
}

std::vector<int> Host::childGroups(int parent) const {
    std::vector<int> found;
    // Starts at 1 because entry 0 has parent 0 itself and would be listed as its own child.
    for (int g = 1; g < static_cast<int>(groups.size()); ++g) {
        if (groups[g].parent == parent) found.push_back(g);
    }
    return found;
}

std::vector<int> Host::envelopesIn(int inGroup) const {
    std::vector<int> found;
    // Entry 0 is left out for the same reason: its group is 0.
    for (int e = 1; e < static_cast<int>(envelopes.size()); ++e) {
        if (envelopes[e].group == inGroup) found.push_back(e);
    }
    return found;
}

}  // namespace fake
