/*
 * Answers the plug-in's item, channel and envelope service calls from one shared scene, g_scene. A
 * test fills the scene with items, parameters and envelope values, then hands the plug-in the
 * function from tableLookup, which gives out the service tables of the chosen mode. The mode is a
 * template argument of each service entry, so an entry carries only the work of its own mode.
 * Results come back through the same scene: the call count, the recorded key writes and the
 * rotation handed to the access record. resetTableScene forgets the items, so they have to be
 * added again before the next use.
 */
#include "support/table_host.h"

#include <cstring>
#include <tuple>

namespace qm_test {
namespace {

// Envelope and key handles that only the tables know: addresses nothing reads through.
std::array<char, TableScene::kEnvelopeSlots> g_envelopeSlots{};
char g_keySlot = 0;

// Found and created keys all share this one handle; tableKeySet ignores it and tells writes apart
// by their envelope.
HostKey keySlot() { return static_cast<HostKey>(static_cast<void*>(&g_keySlot)); }

// Unused foreign places hold a handle that no one is handed, so that none matches nothing.
char g_noItem = 0;
HostItem noItem() { return static_cast<HostItem>(static_cast<void*>(&g_noItem)); }

TableScene emptyScene() {
    TableScene scene;
    // Left null, an unused place would match a null item, and withItem would then follow its null
    // foreignEntries pointer.
    scene.foreign.fill(noItem());
    return scene;
}

TableScene g_scene = emptyScene();

// Hands the item's entry to the answer, or does nothing for an item the tables do not know. The
// tables' own handles are the addresses of their entries, told by one comparison; the foreign
// ones are compared one by one (there are two at most).
template <typename Answer>
inline void withItem(HostItem item, Answer answer) noexcept {
    // The subtraction is unsigned, so a null handle or an address below the table wraps to a huge
    // offset and fails the same comparison as one past the used entries. With three items added,
    // ownBytes is 3 * sizeof(TableItem), and the address of the fourth entry is already refused.
    const auto offset = reinterpret_cast<std::uintptr_t>(item) - reinterpret_cast<std::uintptr_t>(g_scene.items.data());
    if (offset < g_scene.ownBytes) return answer(*static_cast<TableItem*>(static_cast<void*>(item)));
    if (item == g_scene.foreign[0]) return answer(*g_scene.foreignEntries[0]);
    if (item == g_scene.foreign[1]) return answer(*g_scene.foreignEntries[1]);
}
static_assert(TableScene::kMaxForeignItems == 2, "withItem compares each foreign place");

TableItem* findItem(HostItem item) noexcept {
    TableItem* found = nullptr;
    withItem(item, [&found](TableItem& entry) { found = &entry; });
    return found;
}

template <TableMode mode>
void count() {
    // The other modes compile to nothing here, so the counter adds no instructions to them.
    if constexpr (mode == TableMode::counted) ++g_scene.calls;
}

int outputIndex(HostEnvelope envelope) {
    for (std::size_t i = 0; i < g_scene.outputs.size(); ++i) {
        if (g_scene.outputs[i] == envelope) return static_cast<int>(i);
    }
    return 9;
}

template <TableMode mode>
HostItem HOST_CALL tableParent(HostItem item) {
    count<mode>();
    HostItem parent = nullptr;
    withItem(item, [&parent](const TableItem& entry) { parent = entry.parent; });
    return parent;
}

template <TableMode mode>
void HOST_CALL tableParam(HostItem item, std::int32_t code, double, double out[3]) {
    count<mode>();
    // The cast turns a negative code into a large number, so one comparison admits just 0 to 15.
    // For a refused code or an unknown item, out keeps what the caller had in it.
    if (static_cast<std::uint32_t>(code) >= std::tuple_size_v<decltype(TableItem::params)>) return;
    withItem(item, [code, out](const TableItem& entry) {
        const Triple& value = entry.params[static_cast<std::uint32_t>(code)];
        out[0] = value[0];
        out[1] = value[1];
        out[2] = value[2];
    });
}

template <TableMode mode>
double HOST_CALL tableEnvelopeValue(HostEnvelope envelope, double) {
    count<mode>();
    // The plug-in asks only for the envelopes it holds, never for none.
    if (envelope == g_scene.stretch) return g_scene.stretchValue;
    if (envelope == g_scene.blend) return g_scene.blendValue;
    return 0.0;
}

template <TableMode mode>
HostKey HOST_CALL tableFindKey(HostEnvelope, double) {
    count<mode>();
    // Only this mode can answer that there is no key, so a test can reach both the creating and
    // the setting of keys through keyExists.
    if constexpr (mode == TableMode::recorded) return g_scene.keyExists ? keySlot() : nullptr;
    return keySlot();
}

template <TableMode mode>
HostKey HOST_CALL tableCreateKey(HostEnvelope envelope, double time, double value) {
    count<mode>();
    if constexpr (mode == TableMode::recorded) g_scene.keys.push_back({outputIndex(envelope), time, value});
    return keySlot();
}

template <TableMode mode>
std::int32_t HOST_CALL tableKeySet(HostEnvelope envelope, HostKey, std::int32_t code, void* value) {
    count<mode>();
    // The time of a found key is the time it was found at.
    if constexpr (mode == TableMode::recorded) {
        // The value is read as a double for this code alone; other codes are passed over unread.
        // Setting 0.5 on outputs[2] is kept as {2, -1.0, 0.5}.
        if (code == HOST_KEY_VALUE) g_scene.keys.push_back({outputIndex(envelope), -1.0, *static_cast<double*>(value)});
    }
    return 1;
}

template <TableMode mode>
struct ServiceTables {
    HostItemInfo items{};
    HostChannelInfo channels{};
    HostEnvelopeFuncs envelopes{};

    ServiceTables() {
        items.parent = tableParent<mode>;
        items.param = tableParam<mode>;
        channels.envelopeValue = tableEnvelopeValue<mode>;
        envelopes.findKey = tableFindKey<mode>;
        envelopes.createKey = tableCreateKey<mode>;
        envelopes.keySet = tableKeySet<mode>;
    }
};

// One set of tables for each mode, separate from g_scene, so the pointers handed out stay valid
// across resetTableScene.
template <TableMode mode>
const ServiceTables<mode> kTables;

template <TableMode mode>
void* HOST_CALL lookupIn(const char* name, std::int32_t) {
    const ServiceTables<mode>& tables = kTables<mode>;
    // The lookup has to return a plain void*, hence the cast; the tables are const objects, so the
    // receiver may only read through it.
    if (std::strcmp(name, HOST_ITEM_INFO_NAME) == 0) return const_cast<HostItemInfo*>(&tables.items);
    if (std::strcmp(name, HOST_CHANNEL_INFO_NAME) == 0) return const_cast<HostChannelInfo*>(&tables.channels);
    if (std::strcmp(name, HOST_ENVELOPE_SERVICE_NAME) == 0) return const_cast<HostEnvelopeFuncs*>(&tables.envelopes);
    return nullptr;
}

// The three tables differ in type, so pick is instantiated for each and must return the same type
// from all of them.
template <typename Pick>
auto inMode(TableMode mode, Pick pick) {
    switch (mode) {
        case TableMode::counted:
            return pick(kTables<TableMode::counted>);
        case TableMode::recorded:
            return pick(kTables<TableMode::recorded>);
        default:
            return pick(kTables<TableMode::plain>);
    }
}

void HOST_CALL tableRead(void*, std::int32_t param, double, double out[3]) {
    if (param != HOST_PARAM_ROTATION) return;
    out[0] = g_scene.keyedRotation[0];
    out[1] = g_scene.keyedRotation[1];
    out[2] = g_scene.keyedRotation[2];
}

void HOST_CALL tableWrite(void*, std::int32_t param, const double value[3]) {
    if (param != HOST_PARAM_ROTATION) return;
    // Tells a written rotation of zeros from no write at all; a later write replaces the earlier
    // one.
    g_scene.rotationWritten = true;
    g_scene.rotation = {value[0], value[1], value[2]};
}

}  // namespace

TableScene& tableScene() { return g_scene; }

void resetTableScene() {
    // Taken out before the assignment and put back empty, the vector keeps its capacity, so later
    // recording allocates only when it outgrows that.
    std::vector<TableKeyWrite> keys = std::move(g_scene.keys);
    keys.clear();
    g_scene = emptyScene();
    g_scene.keys = std::move(keys);
}

HostItem addItem(HostItem parent) {
    if (g_scene.itemCount == g_scene.items.size()) return nullptr;
    TableItem& entry = g_scene.items[g_scene.itemCount++];
    entry = TableItem{};
    entry.parent = parent;
    // Widening the range is what makes withItem accept the new entry. Entries do not move, so a
    // handle holds until the reset, after which the first item added gets the same address again.
    g_scene.ownBytes = g_scene.itemCount * sizeof(TableItem);
    return static_cast<HostItem>(static_cast<void*>(&entry));
}

HostItem addForeignItem(HostItem foreign, HostItem parent) {
    // addItem is tried last, so a null handle or a full foreign table uses up no item place.
    if (foreign == nullptr || g_scene.foreignCount == g_scene.foreign.size() || addItem(parent) == nullptr) {
        return nullptr;
    }
    g_scene.foreign[g_scene.foreignCount] = foreign;
    g_scene.foreignEntries[g_scene.foreignCount] = &g_scene.items[g_scene.itemCount - 1];
    ++g_scene.foreignCount;
    return foreign;
}

TableItem* tableItem(HostItem item) noexcept { return findItem(item); }

void setParam(HostItem item, std::int32_t code, const Triple& value) {
    TableItem* entry = tableItem(item);
    if (entry != nullptr && code >= 0 && code < static_cast<std::int32_t>(entry->params.size())) {
        entry->params[static_cast<std::size_t>(code)] = value;
    }
}

HostEnvelope tableEnvelope(int index) {
    // The index must be within 0 to 7; it is not checked here.
    return static_cast<HostEnvelope>(static_cast<void*>(&g_envelopeSlots[static_cast<std::size_t>(index)]));
}

HostGlobalFunc tableLookup(TableMode mode) {
    switch (mode) {
        case TableMode::counted:
            return lookupIn<TableMode::counted>;
        case TableMode::recorded:
            return lookupIn<TableMode::recorded>;
        default:
            return lookupIn<TableMode::plain>;
    }
}

const HostItemInfo* tableItems(TableMode mode) {
    return inMode(mode, [](const auto& tables) { return &tables.items; });
}
const HostChannelInfo* tableChannels(TableMode mode) {
    return inMode(mode, [](const auto& tables) { return &tables.channels; });
}
const HostEnvelopeFuncs* tableEnvelopes(TableMode mode) {
    return inMode(mode, [](const auto& tables) { return &tables.envelopes; });
}

HostMotionAccess tableAccess(HostItem item, double time) {
    // The data pointer is null because tableRead and tableWrite work on g_scene. The item is only
    // carried along: keyedRotation is read whichever item is given.
    return HostMotionAccess{nullptr, item, 0, time, tableRead, tableWrite};
}

}  // namespace qm_test
