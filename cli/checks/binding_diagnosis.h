// How an instance found its end item and controller, and why a rig that is not bound is not:
// read from the scene and the instance's used items, following the plug-in's rules.
#pragma once

#include <string>
#include <vector>

#include "cli/session/instance_settings.h"
#include "cli/session/limb_chain.h"
#include "cli/text/name_text.h"
#include "standin/host.h"

namespace qm_cli {

struct BindingDiagnosis {
    bool bound = false;  // a controller and a complete chain: the solver writes its keys
    std::string reason;  // why not, when not bound
    std::string endRule;  // how the end item was found, when it was
    std::string controllerRule;
};

// The plug-in's default end rule walked in the scene: from the root along first children down to
// the end bone's generation (qm::endBoneGeneration). The plug-in takes the item reached there as
// the end item when it and the items on the way below the root are bones.
struct EndWalk {
    std::vector<standin::ItemId> items;  // the root, then each item reached
    standin::ItemId reached = standin::kNone;  // none: the walk ran out of children before that generation
};
EndWalk defaultEndWalk(const standin::Scene& scene, standin::ItemId root);

// `stored` is the instance's block as the scene file gave it (read before the first evaluation),
// `chain` the limb after it.
BindingDiagnosis diagnoseBinding(const standin::Host& host, const LimbChain& chain, const InstanceSettings& stored);

}  // namespace qm_cli
