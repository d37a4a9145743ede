// The solver's channel group "Quellomark" in the root item's channels and its seven envelopes.
#pragma once

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "instance/solver_instance.h"

namespace qm {

// The group named name below group (depth first, descendants before the subgroup), or none.
HostChanGroup findChannelGroup(const HostChannelInfo* channels, HostChanGroup group, const char* name);
// The channel of group (its own channels only) named name, or none; none for a name of none.
HostChannel findChannel(const HostChannelInfo* channels, HostChanGroup group, const char* name);
// Sets the key at exactly time to value, or creates one there; nothing for envelope none.
void setOrCreateKey(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope, double time, float value);
// Finds or creates the solver's group below the root item's channel group and records its
// envelopes in the instance, once per instance. Uses the services kept by the handler's activation.
void bindSolverChannels(SolverInstance& instance, HostItem rootItem);

}  // namespace qm
