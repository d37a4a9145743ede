#include "instance/scene_persistence.h"

#include <cmath>
#include <optional>
#include <string>

#include "record/solver_instance.h"
#include "services/host_services.h"
#include "services/service_calls.h"
#include "rig/solver_channels.h"

namespace qm {

namespace {

constexpr int textBufferSize = 512;
constexpr std::int32_t textReadLimit = textBufferSize - 1;

const char* nameOrEmpty(HostItem item) noexcept {
    if (item == nullptr) return "";
    const char* name = queryItemName(hostServices.items, item);
    return name ? name : "";
}

void writeFloat(const HostSaveState& state, double value) noexcept {
    const float single = static_cast<float>(value);
    state.writeFloats(state.data, &single, 1);
}

// An empty text keeps the name stored before.
void readStoredName(const HostLoadState& state, std::optional<std::string>& storedName) noexcept {
    char buffer[textBufferSize] = {};
    state.readText(state.data, buffer, textReadLimit);
    buffer[textReadLimit] = '\0';  // whatever the host did, the text ends inside the buffer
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

}  // namespace

HostError HOST_CALL saveInstance(HostInstance instance, const HostSaveState* state) noexcept {
    const auto* solver = static_cast<const SolverInstance*>(instance);
    if (solver == nullptr || state == nullptr || state->writeText == nullptr ||
        state->writeFloats == nullptr) {
        return nullptr;
    }
    // Names loaded but not yet resolved (no evaluation since the load) are what the instance
    // refers to: writing the current items instead would lose the animator's choice.
    const bool namesPending = solver->pendingControllerName && solver->pendingEndName;
    state->writeText(state->data, namesPending ? solver->pendingControllerName->c_str()
                                               : nameOrEmpty(solver->controllerItem));
    state->writeText(state->data, namesPending ? solver->pendingEndName->c_str()
                                               : nameOrEmpty(solver->endItem));
    writeFloat(*state, solver->autoStretch);
    writeFloat(*state, solver->maxStretch);
    saveEnvelope(hostServices.envelopes, solver->blendEnvelope, state);
    saveEnvelope(hostServices.envelopes, solver->ctrlRotEnvelope, state);
    saveEnvelope(hostServices.envelopes, solver->stretchEnvelope, state);
    return nullptr;
}

HostError HOST_CALL loadInstance(HostInstance instance, const HostLoadState* state) noexcept {
    auto* solver = static_cast<SolverInstance*>(instance);
    if (solver == nullptr || state == nullptr || state->readText == nullptr ||
        state->readFloats == nullptr) {
        return nullptr;
    }
    readStoredName(*state, solver->pendingControllerName);
    readStoredName(*state, solver->pendingEndName);
    readFloat(*state, solver->autoStretch);
    readFloat(*state, solver->maxStretch);
    // The input envelopes must exist before their stored keys can be loaded into them.
    bindSolverChannels(*solver, solver->rootItem);
    loadEnvelope(hostServices.envelopes, solver->blendEnvelope, state);
    loadEnvelope(hostServices.envelopes, solver->ctrlRotEnvelope, state);
    loadEnvelope(hostServices.envelopes, solver->stretchEnvelope, state);
    return nullptr;
}

}  // namespace qm
