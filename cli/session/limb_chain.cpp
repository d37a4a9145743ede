/*
 * Works out the limb from its end upwards. The end item comes from the instance's used items or,
 * failing that, by name from its data block, and its parent and grandparent are then taken as the
 * middle and upper bones. Whether the chain really hangs from the given root is recorded in
 * complete, so a caller must test that before relying on the bones.
 */
#include "cli/session/limb_chain.h"

#include <cmath>
#include <vector>

#include "cli/session/instance_settings.h"
#include "record/product_names.h"

namespace qm_cli {

namespace {

// The handler refuses bones shorter than this.
using qm::kShortestBone;

}  // namespace

LimbChain limbChainOf(standin::Host& host, standin::InstanceId instance, standin::ItemId root) {
    const standin::Scene& scene = host.scene();
    LimbChain chain;
    chain.root = root;
    const std::vector<standin::ItemId> used = host.usedItems(instance);
    if (!used.empty()) chain.controller = used[0];
    if (used.size() > 1) {
        chain.end = used[1];
    } else if (const auto settings = readInstanceSettings(host, instance); settings && !settings->endName.empty()) {
        chain.end = scene.findItem(settings->endName);
    }
    if (chain.end == standin::kNone) return chain;

    chain.middle = scene.parent(chain.end);
    chain.upper = scene.parent(chain.middle);
    chain.len0 = scene.restLength(chain.upper);
    chain.len1 = scene.restLength(chain.middle);
    // Lengths count by magnitude, so a negative rest length is judged like its positive
    // counterpart.
    chain.complete = chain.middle != standin::kNone && chain.upper != standin::kNone &&
                     scene.parent(chain.upper) == root && std::fabs(chain.len0) >= kShortestBone &&
                     std::fabs(chain.len1) >= kShortestBone;
    return chain;
}

}  // namespace qm_cli
