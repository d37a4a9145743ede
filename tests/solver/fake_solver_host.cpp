/*
 * Answers the module's host calls from memory, through free functions that fill the service
 * tables. Handles are the addresses of the fake items, envelopes and keys themselves. The
 * constructor saves the global hostServices and points it at this object's tables, and the
 * destructor puts the saved ones back. Key and rotation callbacks reach the object through a
 * file-wide pointer, so one fake may live at a time and must outlive the solver calls made on it.
 * What the solver writes is logged in vectors reserved beforehand; a callback that would have to
 * grow one aborts the test.
 */
#include "fake_solver_host.h"

#include <cstdlib>

namespace qm::test {
namespace {

// The number of different key times reserved for an envelope. Writing again at an existing time
// reuses its key and takes no further room.
constexpr std::size_t keysPerEnvelope = 256;

// Set by the constructor and cleared by the destructor. The callbacks below use it without a null
// check, so they may run only while a fake is alive.
FakeSolverHost* current = nullptr;

FakeItem* itemOf(HostItem handle) { return reinterpret_cast<FakeItem*>(handle); }

FakeEnvelope* envelopeOf(HostEnvelope handle) { return reinterpret_cast<FakeEnvelope*>(handle); }

// Times are compared exactly, without a tolerance: 0.1 + 0.2 and 0.3 would be two keys. The keys
// stand in order of creation, not of time, hence the search from the front.
FakeKey* findKeyAt(FakeEnvelope& envelope, double time) {
    for (FakeKey& key : envelope.keys) {
        if (key.time == time) {
            return &key;
        }
    }
    return nullptr;
}

// Logs one key write, whether it came through createKey or keySet. Clearing the log between solves
// keeps its capacity.
void record(HostEnvelope envelope, double time, double value) {
    if (current->keyWrites.size() == current->keyWrites.capacity()) {
        std::abort();  // would allocate inside a solver call
    }
    current->keyWrites.push_back({envelope, time, value});
}

// Item service: hierarchy and parameters only; searches find nothing.
HostItem HOST_CALL noFirst(int32_t, HostItem) { return nullptr; }
HostItem HOST_CALL noNext(HostItem) { return nullptr; }
HostItem HOST_CALL noFirstChild(HostItem) { return nullptr; }
HostItem HOST_CALL noNextChild(HostItem, HostItem) { return nullptr; }
// Each item that is not null counts as a bone, the controller included.
int32_t HOST_CALL kindOf(HostItem item) { return item != nullptr ? HOST_ITEM_BONE : -1; }
const char* HOST_CALL noName(HostItem) { return nullptr; }
HostChanGroup HOST_CALL noChanGroup(HostItem) { return nullptr; }

HostItem HOST_CALL parentOf(HostItem handle) {
    FakeItem* item = itemOf(handle);
    if (item == nullptr) {
        return nullptr;
    }
    // Counted even when the answer is null, so the query that ends a walk up the hierarchy shows
    // in the count.
    ++item->parentQueries;
    return item->parent;
}

void HOST_CALL paramOf(HostItem handle, int32_t code, double, double out[3]) {
    FakeItem* item = itemOf(handle);
    // The limit 16 is the size of the arrays indexed by code. The check must come before the cast,
    // which would turn a negative code into a huge index.
    if (item == nullptr || code < 0 || code >= 16) {
        return;
    }
    ++item->paramQueries[static_cast<std::size_t>(code)];
    // A parameter that was never set leaves out as the caller filled it. The query has been
    // counted by then all the same.
    if (const auto& value = item->params[static_cast<std::size_t>(code)]) {
        out[0] = (*value)[0];
        out[1] = (*value)[1];
        out[2] = (*value)[2];
    }
}

double HOST_CALL noRestLength(HostItem) { return 0.0; }

// Channel service: envelope values only.
HostChanGroup HOST_CALL noGroup(HostChanGroup, HostChanGroup) { return nullptr; }
HostChannel HOST_CALL noChannel(HostChanGroup, HostChannel) { return nullptr; }
const char* HOST_CALL noGroupName(HostChanGroup) { return nullptr; }
const char* HOST_CALL noChannelName(HostChannel) { return nullptr; }
HostEnvelope HOST_CALL noChannelEnvelope(HostChannel) { return nullptr; }

// The answer is the envelope's fixed value at any time. Keys written to the envelope do not change
// it, so a solve cannot alter its own inputs.
double HOST_CALL valueOf(HostEnvelope handle, double) {
    FakeEnvelope* envelope = envelopeOf(handle);
    return envelope != nullptr ? envelope->value : 0.0;
}

// Envelope service: keys only.
HostEnvelope HOST_CALL noCreate(HostChanGroup, const char*, int32_t) { return nullptr; }
void HOST_CALL noDestroy(HostEnvelope) {}
HostChanGroup HOST_CALL noCreateGroup(HostChanGroup, const char*) { return nullptr; }
void HOST_CALL noDestroyGroup(HostChanGroup) {}
int32_t HOST_CALL noSave(HostEnvelope, const HostSaveState*) { return 1; }
int32_t HOST_CALL noLoad(HostEnvelope, const HostLoadState*) { return 0; }
HostKey HOST_CALL noNextKey(HostEnvelope, HostKey) { return nullptr; }
void HOST_CALL noDestroyKey(HostEnvelope, HostKey) {}

// The returned handle points into the envelope's key vector. It stays valid because that vector is
// never grown beyond its reserved capacity.
HostKey HOST_CALL findKey(HostEnvelope handle, double time) {
    FakeEnvelope* envelope = envelopeOf(handle);
    return envelope != nullptr ? reinterpret_cast<HostKey>(findKeyAt(*envelope, time)) : nullptr;
}

HostKey HOST_CALL createKey(HostEnvelope handle, double time, double value) {
    FakeEnvelope* envelope = envelopeOf(handle);
    if (envelope == nullptr) {
        return nullptr;
    }
    // Logged before the search for an existing key: creating at 0.5 twice gives two logged writes
    // but one key, holding the second value.
    record(handle, time, value);
    FakeKey* key = findKeyAt(*envelope, time);
    if (key == nullptr) {
        if (envelope->keys.size() == envelope->keys.capacity()) {
            std::abort();  // would allocate inside a solver call
        }
        key = &envelope->keys.emplace_back();
        key->time = time;
    }
    key->value = value;
    return reinterpret_cast<HostKey>(key);
}

// Changes a key's value only; another code, the time included, is refused with 0 and not logged.
// The envelope handle serves the log alone, as the key is reached through its own handle.
int32_t HOST_CALL keySet(HostEnvelope handle, HostKey handleKey, int32_t code, void* value) {
    auto* key = reinterpret_cast<FakeKey*>(handleKey);
    if (key == nullptr || code != HOST_KEY_VALUE) {
        return 0;
    }
    key->value = *static_cast<double*>(value);
    record(handle, key->time, key->value);
    return 1;
}

int32_t HOST_CALL keyGet(HostEnvelope, HostKey handleKey, int32_t code, void* value) {
    auto* key = reinterpret_cast<FakeKey*>(handleKey);
    if (key == nullptr) {
        return 0;
    }
    if (code == HOST_KEY_VALUE) {
        *static_cast<double*>(value) = key->value;
    } else if (code == HOST_KEY_TIME) {
        *static_cast<double*>(value) = key->time;
    } else {
        // An unknown code leaves the caller's value as it was.
        return 0;
    }
    return 1;
}

void HOST_CALL readRotation(void*, int32_t param, double, double out[3]) {
    // Reads of other parameters are neither answered nor counted.
    if (param != HOST_PARAM_ROTATION) {
        return;
    }
    ++current->rotationReads;
    out[0] = current->keyedRotation[0];
    out[1] = current->keyedRotation[1];
    out[2] = current->keyedRotation[2];
}

// Unlike the read, this takes whatever parameter it is given and logs it, so that a test can check
// which one was written.
void HOST_CALL writeRotation(void*, int32_t param, const double value[3]) {
    if (current->rotationWrites.size() == current->rotationWrites.capacity()) {
        std::abort();  // would allocate inside a solver call
    }
    current->rotationWrites.push_back({param, {value[0], value[1], value[2]}});
}

}  // namespace

// The tables are filled by position, so the functions must stand in the order of the service
// structs' fields. The global services are copied into saved_ here, before the body overwrites
// them.
FakeSolverHost::FakeSolverHost()
    : items_{noFirst, noNext, noFirstChild, noNextChild, parentOf, kindOf, noName, paramOf, noChanGroup},
      bones_{noRestLength},
      channels_{noGroup, noChannel, noGroupName, noChannelName, noChannelEnvelope, valueOf},
      envelopes_{noCreate, noDestroy, noCreateGroup, noDestroyGroup, noSave, noLoad,
                 findKey,  noNextKey, createKey,     noDestroyKey,   keySet, keyGet},
      saved_(hostServices) {
    current = this;
    keyWrites.reserve(4096);
    rotationWrites.reserve(1024);
    // Starts from empty services, so nothing installed earlier remains reachable beside the four
    // tables set next.
    hostServices = HostServices{};
    hostServices.items = &items_;
    hostServices.bones = &bones_;
    hostServices.channels = &channels_;
    hostServices.envelopes = &envelopes_;

    root = addItem();
    controller = addItem();
    end = addItem();
    setParam(root, HOST_PARAM_SCALING, 1, 1, 1);
    angleArm1 = addEnvelope();
    angleArm2 = addEnvelope();
    zPosArm2 = addEnvelope();
    zPosArm3 = addEnvelope();
    // The starting values are neutral: a blend of 0 leaves the aim unmixed, and the stretch of 1
    // below leaves the bone lengths as they are.
    ikfkBlend = addEnvelope(0.0);
    ctrlRotConst = addEnvelope();
    stretch = addEnvelope(1.0);
}

FakeSolverHost::~FakeSolverHost() {
    hostServices = saved_;
    current = nullptr;
}

HostItem FakeSolverHost::addItem(HostItem parent) {
    // A deque does not move its elements when it grows at the end, so handles given out earlier
    // stay valid. A vector would break them, as they are addresses. The envelopes are stored in
    // the same way.
    FakeItem& added = itemStore_.emplace_back();
    added.parent = parent;
    return reinterpret_cast<HostItem>(&added);
}

// Not checked for null, unlike the callbacks: the handle must come from addItem.
FakeItem& FakeSolverHost::item(HostItem handle) { return *itemOf(handle); }

void FakeSolverHost::setParam(HostItem handle, int32_t code, double a, double b, double c) {
    // The code is an unchecked index and must lie in 0..15.
    item(handle).params[static_cast<std::size_t>(code)] = std::array<double, 3>{a, b, c};
}

void FakeSolverHost::setWorldPosition(HostItem handle, double x, double y, double z) {
    setParam(handle, HOST_PARAM_WORLD_POSITION, x, y, z);
}

HostEnvelope FakeSolverHost::addEnvelope(double value) {
    FakeEnvelope& added = envelopeStore_.emplace_back();
    added.value = value;
    added.keys.reserve(keysPerEnvelope);
    return reinterpret_cast<HostEnvelope>(&added);
}

FakeEnvelope& FakeSolverHost::envelope(HostEnvelope handle) { return *envelopeOf(handle); }

std::optional<double> FakeSolverHost::keyAt(HostEnvelope handle, double time) {
    const FakeKey* key = findKeyAt(envelope(handle), time);
    return key != nullptr ? std::optional<double>(key->value) : std::nullopt;
}

SolverInstance FakeSolverHost::boundInstance() {
    SolverInstance instance;
    instance.rootItem = root;
    instance.controllerItem = controller;
    instance.endItem = end;
    // Two bones of length 1 give a rest length of 2.
    instance.boneLengths = {1.0, 1.0};
    // The two lists pair up by index: the first slot has only an angle, the second an angle and an
    // offset, the third only an offset. The nulls hold the places, and dropping them would shift
    // the pairs.
    instance.angleEnvelopes = {angleArm1, angleArm2, nullptr};
    instance.offsetEnvelopes = {nullptr, zPosArm2, zPosArm3};
    instance.blendEnvelope = ikfkBlend;
    instance.ctrlRotEnvelope = ctrlRotConst;
    instance.stretchEnvelope = stretch;
    return instance;
}

HostMotionAccess FakeSolverHost::access(double time) {
    HostMotionAccess record{};
    // The callbacks ignore this pointer and go through current instead.
    record.data = this;
    record.item = root;
    // The frame stays 0 whatever the time, so only the time tells evaluations apart.
    record.frame = 0;
    record.time = time;
    record.read = readRotation;
    record.write = writeRotation;
    return record;
}

}  // namespace qm::test
