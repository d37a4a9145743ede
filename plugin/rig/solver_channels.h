// The solver's channel group "Quellomark" in the root item's channels and its seven envelopes.
#pragma once

#include <array>

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "record/product_names.h"
#include "record/solver_instance.h"
#include "services/host_services.h"

namespace qm {

// The group named name below group (depth first, descendants before the subgroup), or none.
// group itself is never compared.
HostChanGroup findChannelGroup(const HostChannelInfo* channels, HostChanGroup group, const char* name) noexcept;
// The channel of group (its own channels only) named name, or none; none for a name of none.
HostChannel findChannel(const HostChannelInfo* channels, HostChanGroup group, const char* name) noexcept;
// Sets the key at exactly time to value, or creates one there; nothing for envelope none.
void setOrCreateKey(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope, double time, float value) noexcept;
// Finds or creates the solver's group below the root item's channel group and records its
// envelopes in the instance, once per instance.
// Binds nothing while the root item has no channel group, while the channels cannot be searched,
// or when the group is missing and cannot be created. bindRig binds the channels only once, as it
// fills the rest lengths, so after such a failure only the next load of the instance tries again.
void bindSolverChannels(const HostServices& services, SolverInstance& instance) noexcept;

// The animator's three input envelopes, in the order the instance's block stores them.
struct SolverInputEnvelopes {
    HostEnvelope blend = nullptr;  // "IKFKBlend"
    HostEnvelope ctrlRot = nullptr;  // "CtrlRotConst"
    HostEnvelope stretch = nullptr;  // "Stretch"
};
// The input envelopes of the solver group that stands below the root item now, as
// bindSolverChannels would bind them, each none where its channel is missing. Creates nothing;
// false when there is no such group (or the channels cannot be searched).
bool findSolverInputs(const HostServices& services, HostItem rootItem, SolverInputEnvelopes& found) noexcept;
// Writes into the input envelopes the keys a newly created solver group starts with.
void writeInitialInputKeys(const HostEnvelopeFuncs* envelopes, const SolverInputEnvelopes& inputs) noexcept;
// Creates the three input envelopes in group, with the keys a newly created solver group starts with.
SolverInputEnvelopes createInputEnvelopes(const HostEnvelopeFuncs* envelopes, HostChanGroup group) noexcept;

}  // namespace qm
