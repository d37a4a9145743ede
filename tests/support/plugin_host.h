// The stand-in host with the plug-in file of this build: loading it, applying its handler, and
// finding what the plug-in made, its own instance record and the solver's channel group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host_types.h"
#include "record/product_names.h"
#include "record/solver_instance.h"
#include "standin/host.h"
#include "standin/scene.h"

namespace qm_test {

// The name of the plug-in's servers, and of the channel group its handler makes under the root.
inline constexpr const char* kServerName = qm::serverName;
inline constexpr const char* kSolverGroup = qm::solverGroupName;

// The channels of the solver group in the order the plug-in creates them.
inline const std::vector<std::string> kSolverChannels(qm::solverChannelNames.begin(), qm::solverChannelNames.end());
// The first four of them: the channels the evaluation keys.
inline const std::vector<std::string> kOutputChannels(qm::solverChannelNames.begin(),
                                                      qm::solverChannelNames.begin() + qm::outputChannelCount);

// The plug-in file this build made (quellomark.so, or quellomark.p for Win32).
const char* builtPluginPath();
// Loads that file into the host.
bool loadBuiltPlugin(standin::Host& host, std::string& error);

// Applies the handler to the item as the host does, selecting the item first. 0 on failure,
// with the reason.
standin::InstanceId applyHandler(standin::Host& host, standin::ItemId item, std::string& error,
                                 const char* server = kServerName);
// Applies it with nothing selected, so that the default controller search covers the whole scene.
standin::InstanceId applyUnselected(standin::Host& host, standin::ItemId item, std::string& error);

// The plug-in's instance of a live handler instance, or none.
HostInstance pluginInstance(const standin::Host& host, standin::InstanceId instance);
// The same as the plug-in's own record (the plug-in file of the same build and layout, or its
// code linked in).
qm::SolverInstance* solverRecord(const standin::Host& host, standin::InstanceId instance);

// The first solver group directly under the item's own channel group, or none; all of them.
standin::GroupId solverGroup(const standin::Scene& scene, standin::ItemId root);
std::vector<standin::GroupId> solverGroups(const standin::Scene& scene, standin::ItemId root);
// The envelope of that name in the solver group, or none.
standin::EnvelopeId solverEnvelope(const standin::Scene& scene, standin::ItemId root, std::string_view name);
// The names of a group's envelopes in order.
std::vector<std::string> envelopeNames(const standin::Scene& scene, standin::GroupId group);

}  // namespace qm_test
