// The set-up findings of `quellomark check`: how each instance is bound and wired into the rig.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/checks/binding_diagnosis.h"
#include "cli/checks/rig_finding.h"
#include "cli/session/handler_instances.h"
#include "cli/session/instance_settings.h"
#include "cli/session/limb_chain.h"
#include "standin/host.h"

namespace qm_cli {

struct InstanceSetup {
    HandlerInstance instance;
    InstanceSettings settings;  // as the instance holds them after binding
    std::vector<DroppedSetting> dropped;  // settings its block held as no finite number
    LimbChain chain;
    BindingDiagnosis binding;
    std::optional<std::string> endName;  // the items' names, when found
    std::optional<std::string> controllerName;
    std::string summary;  // one line: bound or why not, and how the items were found
};

// The instance as it stands after the scene's first evaluation; `stored` is its block as the
// scene file gave it, read before that evaluation.
InstanceSetup instanceSetup(standin::Host& host, const HandlerInstance& instance, const InstanceSettings& stored);

// Findings about binding, channels, drivers and settings, in the order of the instances. Run after
// the scene has been evaluated once, so that the instances have bound what they can.
std::vector<RigFinding> setupFindings(const standin::Host& host, const std::vector<InstanceSetup>& setups);

}  // namespace qm_cli
