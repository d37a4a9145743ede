/*
 * Supplies a motion handler and an interface plugin whose entry points append to one shared log,
 * so tests can check what the host called and in what order. Activation fills the host's records
 * with these functions and, for the handler, stores the lookup through which later calls reach the
 * host's item, channel and envelope services. Each evaluation then reads the item's motion, keys
 * an envelope on that item and writes back a changed rotation and position.
 */
#include "fake_handler.h"

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_record.h"
#include "host/item_info.h"

namespace fake {

// Shared by all instances and never emptied here, so a test that compares its contents has to
// clear it first.
std::vector<std::string> calls;

namespace {

// Null until activateHandler has run; create and evaluate reach host services through it and can't
// work before then.
HostGlobalFunc lookup = nullptr;

const HostItemInfo* items() { return static_cast<const HostItemInfo*>(lookup(HOST_ITEM_INFO_NAME, 0)); }
const HostChannelInfo* channels() { return static_cast<const HostChannelInfo*>(lookup(HOST_CHANNEL_INFO_NAME, 0)); }
const HostEnvelopeFuncs* envelopes() {
    return static_cast<const HostEnvelopeFuncs*>(lookup(HOST_ENVELOPE_SERVICE_NAME, 0));
}

// A null name is replaced because a std::string can't be built from a null pointer.
std::string nameOf(HostItem item) {
    const char* n = items()->name(item);
    return n ? n : "(none)";
}

HostInstance HOST_CALL create(void*, HostItem item, HostError*) {
    calls.push_back("create " + nameOf(item));
    auto* inst = new Instance;
    inst->item = item;
    inst->used = {nullptr};
    return inst;
}

void HOST_CALL destroy(HostInstance instance) {
    calls.push_back("destroy");
    delete static_cast<Instance*>(instance);
}

HostError HOST_CALL copy(HostInstance dst, HostInstance src) {
    calls.push_back("copy");
    static_cast<Instance*>(dst)->heading = static_cast<Instance*>(src)->heading;
    return nullptr;
}

// The heading changes only if exactly one float was read; otherwise it keeps its value, and the
// count in the log shows which happened.
HostError HOST_CALL load(HostInstance instance, const HostLoadState* state) {
    float value = 0.0f;
    const int n = state->readFloats(state->data, &value, 1);
    calls.push_back("load " + std::to_string(n));
    if (n == 1) static_cast<Instance*>(instance)->heading = value;
    return nullptr;
}

HostError HOST_CALL save(HostInstance instance, const HostSaveState* state) {
    calls.push_back("save");
    // The state holds a float, so a heading of 0.25 survives a save and load exactly, while 0.1
    // comes back slightly off.
    const float value = static_cast<float>(static_cast<Instance*>(instance)->heading);
    state->writeFloats(state->data, &value, 1);
    return nullptr;
}

const char* HOST_CALL describe(HostInstance) { return "fake handler"; }

// The list ends at a null item and lives in the instance, so the next call rewrites it. With
// nothing watched, the pointer goes straight to the terminator, giving an empty list.
const HostItem* HOST_CALL useItems(HostInstance instance) {
    auto* inst = static_cast<Instance*>(instance);
    inst->used = {inst->watched, nullptr};
    return inst->watched ? inst->used.data() : inst->used.data() + 1;
}

// The pairs lie flat as old item, new item, and a null old item ends them.
void HOST_CALL changeID(HostInstance instance, const HostItem* pairs) {
    calls.push_back("changeID");
    auto* inst = static_cast<Instance*>(instance);
    for (const HostItem* p = pairs; p[0] != nullptr; p += 2) {
        if (inst->watched == p[0]) inst->watched = p[1];
    }
}

void HOST_CALL evaluate(HostInstance instance, const HostMotionAccess* access) {
    auto* inst = static_cast<Instance*>(instance);
    calls.push_back("evaluate " + nameOf(access->item));
    ++inst->evaluations;
    double position[3] = {};
    access->read(access->data, HOST_PARAM_POSITION, access->time, position);
    inst->readPositionZ = position[2];
    double world[3] = {};
    items()->param(inst->item, HOST_PARAM_WORLD_POSITION, access->time, world);
    inst->readWorldZ = world[2];
    if (inst->watched != nullptr) {
        items()->param(inst->watched, HOST_PARAM_WORLD_POSITION, access->time, world);
        inst->watchedWorldZ = world[2];
    }
    // Key "Out" in the item's own channel group, creating it on first use.
    const HostChanGroup group = items()->chanGroup(inst->item);
    // Looked up anew on every evaluation, so no envelope handle is kept that could go stale.
    HostEnvelope out = nullptr;
    for (HostChannel c = channels()->nextChannel(group, nullptr); c; c = channels()->nextChannel(group, c)) {
        if (std::string(channels()->channelName(c)) == "Out") out = channels()->channelEnvelope(c);
    }
    if (out == nullptr) out = envelopes()->create(group, "Out", HOST_ENVELOPE_TYPE_NUMBER);
    // The value is twice the time, so evaluating at 0.75 keys 1.5, which a driven item can then
    // read.
    envelopes()->createKey(out, access->time, 2.0 * access->time);
    const double rotation[3] = {inst->heading, 0.0, 0.0};
    access->write(access->data, HOST_PARAM_ROTATION, rotation);
    // Move the item up by one along Z for this evaluation.
    const double moved[3] = {position[0], position[1], position[2] + 1.0};
    // Built from the position read at the start, so handlers chained on one item add up: z 1
    // becomes 2, then 3.
    access->write(access->data, HOST_PARAM_POSITION, moved);
}

std::uint32_t HOST_CALL flags(HostInstance) { return 0; }

HostError HOST_CALL options(HostInstance instance) {
    calls.push_back(instance ? "options" : "options none");
    return nullptr;
}

HostError HOST_CALL command(HostInstance, const char*) { return "Unknown Command"; }

}  // namespace

// A null entry leaves what the record already holds, letting a caller override only some
// functions.
void setHandlerEntries(void* local, const HandlerEntries& entries) {
    auto* handler = static_cast<HostMotionHandler*>(local);
    auto set = [](auto& entry, auto given) {
        if (given != nullptr) entry = given;
    };
    set(handler->inst->create, entries.create);
    set(handler->inst->destroy, entries.destroy);
    set(handler->inst->copy, entries.copy);
    set(handler->inst->load, entries.load);
    set(handler->inst->save, entries.save);
    set(handler->inst->describe, entries.describe);
    set(handler->item->useItems, entries.useItems);
    set(handler->item->changeID, entries.changeID);
    set(handler->evaluate, entries.evaluate);
    set(handler->flags, entries.flags);
}

// A version mismatch returns before the log, the lookup or the record is touched.
int HOST_CALL activateHandler(std::int32_t version, HostGlobalFunc lookupFunc, void* local, void*) {
    if (version != HOST_ACTIVATE_VERSION) return 1;
    calls.push_back("activate handler");
    lookup = lookupFunc;
    setHandlerEntries(local, {create, destroy, copy, load, save, describe, useItems, changeID, evaluate, flags});
    return 0;
}

int HOST_CALL activateInterface(std::int32_t version, HostGlobalFunc, void* local, void*) {
    if (version != HOST_ACTIVATE_VERSION) return 1;
    calls.push_back("activate interface");
    auto* record = static_cast<HostInterface*>(local);
    record->panel = nullptr;
    record->options = options;
    record->command = command;
    return 0;
}

}  // namespace fake
