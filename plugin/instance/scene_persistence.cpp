#include "instance/scene_persistence.h"

#include <cmath>
#include <optional>
#include <string>

#include "record/product_names.h"
#include "record/solver_instance.h"
#include "services/service_calls.h"
#include "rig/solver_channels.h"

namespace qm {

namespace {

constexpr std::int32_t kTextReadLimit = kStoredNameLimit;
constexpr int kTextBufferSize = kTextReadLimit + 1;

const char* nameOrEmpty(const HostItemInfo* items, HostItem item) noexcept {
    if (item == nullptr) return "";
    const char* name = queryItemName(items, item);
    return name ? name : "";
}

void writeFloat(const HostSaveState& state, double value) noexcept {
    const float single = static_cast<float>(value);
    state.writeFloats(state.data, &single, 1);
}

// An empty text keeps the name stored before.
void readStoredName(const HostLoadState& state, std::optional<std::string>& storedName) noexcept {
    char buffer[kTextBufferSize] = {};
    state.readText(state.data, buffer, kTextReadLimit);
    buffer[kTextReadLimit] = '\0';  // whatever the host did, the text ends inside the buffer
    if (buffer[0] == '\0') return;
    try {
        storedName = std::string(buffer);
    } catch (...) {
        // Without memory for the copy the earlier name stays, as after an empty text.
    }
}

// A read that delivers nothing, or a value that is no finite number, keeps the setting.
void readFloat(const HostLoadState& state, double& setting) noexcept {
    float single = 0.0f;
    if (state.readFloats(state.data, &single, 1) < 1) return;
    if (!std::isfinite(single)) return;
    setting = static_cast<double>(single);
}

// The value after the seven: on only where it is there and says so; every older block ends before
// it and loads as off.
void readSmoothHandover(const HostLoadState& state, bool& smoothHandover) noexcept {
    float flag = 0.0f;
    smoothHandover = state.readFloats(state.data, &flag, 1) == 1 && flag == kSmoothHandoverOn;
}

// The three input envelopes with the keys a newly made solver group starts with, in a group of
// their own at the top level of the scene that lives only as long as this record. All none when
// the host cannot make the group or could not remove it again.
class InitialInputs {
public:
    explicit InitialInputs(const HostEnvelopeFuncs* envelopes) noexcept : envelopes_(envelopes) {
        if (!envelopes || !envelopes->createGroup || !envelopes->create || !envelopes->destroyGroup) return;
        group_ = createGroupIn(envelopes, nullptr, kSolverGroupName);
        if (group_ == nullptr) return;
        inputs_ = createInputEnvelopes(envelopes, group_);
    }
    ~InitialInputs() { destroyGroupIn(envelopes_, group_); }
    InitialInputs(const InitialInputs&) = delete;
    InitialInputs& operator=(const InitialInputs&) = delete;

    const SolverInputEnvelopes& inputs() const noexcept { return inputs_; }

private:
    const HostEnvelopeFuncs* envelopes_;
    HostChanGroup group_ = nullptr;
    SolverInputEnvelopes inputs_{};
};

void saveInputs(const HostEnvelopeFuncs* envelopes, const SolverInputEnvelopes& inputs,
                const HostSaveState* state) noexcept {
    saveEnvelope(envelopes, inputs.blend, state);
    saveEnvelope(envelopes, inputs.ctrlRot, state);
    saveEnvelope(envelopes, inputs.stretch, state);
}

void fillUnbound(SolverInputEnvelopes& inputs, const SolverInputEnvelopes& with) noexcept {
    if (inputs.blend == nullptr) inputs.blend = with.blend;
    if (inputs.ctrlRot == nullptr) inputs.ctrlRot = with.ctrlRot;
    if (inputs.stretch == nullptr) inputs.stretch = with.stretch;
}

// Loading binds the channels first and then replaces their keys with the stored ones, so an
// envelope the instance has not bound (its rig never bound, a second handler on a root) is
// stored as loading will find it: the keys of the root's solver group where there is one, or
// else the keys a newly made group starts with. An empty envelope would wipe those keys.
void saveInputEnvelopes(const HostServices& services, const SolverInstance& solver,
                        const HostSaveState* state) noexcept {
    SolverInputEnvelopes inputs{solver.blendEnvelope, solver.ctrlRotEnvelope, solver.stretchEnvelope};
    if (inputs.blend && inputs.ctrlRot && inputs.stretch) {
        saveInputs(services.envelopes, inputs, state);
        return;
    }
    SolverInputEnvelopes existing;
    if (findSolverInputs(services, solver.rootItem, existing)) {
        // A channel missing from the group stays none: loading drops what is stored for it.
        fillUnbound(inputs, existing);
        saveInputs(services.envelopes, inputs, state);
        return;
    }
    const InitialInputs initial(services.envelopes);
    fillUnbound(inputs, initial.inputs());
    saveInputs(services.envelopes, inputs, state);
}

}  // namespace

HostError saveInstanceBlock(const HostServices& services, HostInstance instance, const HostSaveState* state) noexcept {
    const auto* solver = static_cast<const SolverInstance*>(instance);
    if (solver == nullptr || state == nullptr || state->writeText == nullptr || state->writeFloats == nullptr) {
        return nullptr;
    }
    // Names loaded but not yet resolved (no evaluation since the load) are what the instance
    // refers to: writing the current items instead would lose the animator's choice.
    const bool namesPending = solver->pendingControllerName && solver->pendingEndName;
    state->writeText(state->data, namesPending ? solver->pendingControllerName->c_str()
                                               : nameOrEmpty(services.items, solver->controllerItem));
    state->writeText(state->data,
                     namesPending ? solver->pendingEndName->c_str() : nameOrEmpty(services.items, solver->endItem));
    writeFloat(*state, solver->autoStretch);
    writeFloat(*state, solver->maxStretch);
    saveInputEnvelopes(services, *solver, state);
    // Only when on, so that a block of the setting off is the seven values it always was.
    if (solver->smoothHandover) state->writeFloats(state->data, &kSmoothHandoverOn, 1);
    return nullptr;
}

HostError loadInstanceBlock(const HostServices& services, HostInstance instance, const HostLoadState* state) noexcept {
    auto* solver = static_cast<SolverInstance*>(instance);
    if (solver == nullptr || state == nullptr || state->readText == nullptr || state->readFloats == nullptr) {
        return nullptr;
    }
    readStoredName(*state, solver->pendingControllerName);
    readStoredName(*state, solver->pendingEndName);
    readFloat(*state, solver->autoStretch);
    readFloat(*state, solver->maxStretch);
    // The input envelopes must exist before their stored keys can be loaded into them.
    bindSolverChannels(services, *solver);
    loadEnvelope(services.envelopes, solver->blendEnvelope, state);
    loadEnvelope(services.envelopes, solver->ctrlRotEnvelope, state);
    loadEnvelope(services.envelopes, solver->stretchEnvelope, state);
    readSmoothHandover(*state, solver->smoothHandover);
    return nullptr;
}

}  // namespace qm
