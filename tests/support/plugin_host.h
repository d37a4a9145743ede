// The stand-in host with the plug-in file of this build: loading it, applying its handler, and
// what the plug-in shows of an instance from outside: its saved block and the solver's channel
// group.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_types.h"
#include "record/product_names.h"
#include "standin/host.h"
#include "standin/scene.h"

namespace qm_test {

// The name of the plug-in's servers, and of the channel group its handler makes under the root.
using qm::kServerName;
inline constexpr const char* kSolverGroup = qm::kSolverGroupName;

// The channels of the solver group in the order the plug-in creates them.
inline const std::vector<std::string> kSolverChannels(qm::kSolverChannelNames.begin(), qm::kSolverChannelNames.end());
// The first four of them: the channels the evaluation keys.
inline const std::vector<std::string> kOutputChannels(qm::kSolverChannelNames.begin(),
                                                      qm::kSolverChannelNames.begin() + qm::kOutputChannelCount);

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

// The places of the instance's block: the stored controller and end names, the two stretch
// settings, the three input envelopes.
inline constexpr std::size_t kBlockController = 0;
inline constexpr std::size_t kBlockEnd = 1;
inline constexpr std::size_t kBlockAutoStretch = 2;
inline constexpr std::size_t kBlockMaxStretch = 3;
inline constexpr std::size_t kBlockBlend = 4;
inline constexpr std::size_t kBlockStretch = 6;

// What the instance's save entry writes; empty when the host could not save it.
standin::DataStream savedBlock(standin::Host& host, standin::InstanceId instance);
// The two stretch settings of the saved block, as the instance holds them: in single precision.
struct StretchSettings {
    double autoStretch = 0.0;
    double maxStretch = 0.0;
};
bool savedStretch(standin::Host& host, standin::InstanceId instance, StretchSettings& out);
// Gives the instance the two settings through its load entry, the names it refers to and its
// input envelopes' keys kept as they are.
bool loadStretch(standin::Host& host, standin::InstanceId instance, float autoStretch, float maxStretch,
                 std::string& error);

// The first solver group directly under the item's own channel group, or none; all of them.
standin::GroupId solverGroup(const standin::Scene& scene, standin::ItemId root);
std::vector<standin::GroupId> solverGroups(const standin::Scene& scene, standin::ItemId root);
// The envelope of that name in the solver group, or none.
standin::EnvelopeId solverEnvelope(const standin::Scene& scene, standin::ItemId root, std::string_view name);
// The names of a group's envelopes in order.
std::vector<std::string> envelopeNames(const standin::Scene& scene, standin::GroupId group);

}  // namespace qm_test
