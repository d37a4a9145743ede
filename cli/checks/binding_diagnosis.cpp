/*
 * Explains in words how an instance came by its end item and controller, and what keeps an unbound
 * limb from being bound. diagnoseBinding fills in the two rule texts first, so an unbound rig
 * still has them for whatever was found. It then tests controller, end item, depth of the chain
 * and bone lengths, and stops at the first obstacle, so one reason is given even where several
 * apply. The scene is only read, and the texts about the controller depend on its current
 * selection.
 */
#include "cli/checks/binding_diagnosis.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "cli/text/number_text.h"
#include "record/product_names.h"
#include "rig/item_names.h"

namespace qm_cli {

namespace {

using qm::kControllerSuffix;
using qm::kShortestBone;
static_assert(qm::kEndBoneGeneration == 3, "the texts below say \"three generations\" and \"the third generation\"");

std::string itemText(const standin::Scene& scene, standin::ItemId item) { return quotedName(scene.name(item)); }

// The first-child walk of the default end bone, described where it stops.
std::string missingEndReason(const standin::Scene& scene, standin::ItemId root) {
    // The walk is made again here because the chain holds no end item to start from. With root > A
    // > B and nothing below B, the text names all three and says that the last has no child.
    const EndWalk walk = defaultEndWalk(scene, root);
    std::string text = itemText(scene, root);
    for (std::size_t i = 1; i < walk.items.size(); ++i)
        text += " > " + itemText(scene, walk.items[i]);
    if (walk.reached == standin::kNone)
        return "no end item: " + text +
               " has no child, and the end bone is the third generation below the "
               "root along first children";
    return "no end item: " + text + " ends in an item that is not a bone";
}

// Only the first selected item counts; the climb along its parents ends at the item that has none.
// An empty selection gives kNone, which searchedFrom words differently.
standin::ItemId topOfSelection(const standin::Scene& scene) {
    if (scene.selection().empty()) return standin::kNone;
    standin::ItemId item = scene.selection().front();
    while (scene.parent(item) != standin::kNone)
        item = scene.parent(item);
    return item;
}

std::string searchedFrom(const standin::Scene& scene) {
    const standin::ItemId top = topOfSelection(scene);
    if (top == standin::kNone) return "nothing is selected, so it is searched for among the top-level items";
    return "searched for at and below " + itemText(scene, top) + ", the top of the selection";
}

// Both names are needed: with only one stored, the instance is described by the default rules, as
// if it had none.
bool storedNames(const InstanceSettings& stored) { return !stored.controllerName.empty() && !stored.endName.empty(); }

}  // namespace

// The root goes in first, so back() always has an item to read. A walk cut short keeps the items
// it got to and leaves `reached` at kNone; a full one holds four, the root and three generations.
// Whether they are bones is not tested here.
EndWalk defaultEndWalk(const standin::Scene& scene, standin::ItemId root) {
    EndWalk walk;
    walk.items.push_back(root);
    for (int generation = 1; generation <= qm::kEndBoneGeneration; ++generation) {
        const standin::ItemId child = scene.firstChild(walk.items.back());
        if (child == standin::kNone) return walk;
        walk.items.push_back(child);
    }
    walk.reached = walk.items.back();
    return walk;
}

BindingDiagnosis diagnoseBinding(const standin::Host& host, const LimbChain& chain, const InstanceSettings& stored) {
    const standin::Scene& scene = host.scene();
    BindingDiagnosis d;
    const bool named = storedNames(stored);

    if (chain.end != standin::kNone) {
        if (named && scene.name(chain.end) == stored.endName) {
            d.endRule = "by the end name stored with the instance";
        } else {
            d.endRule = "the bone three generations below the root along first children";
            if (named) d.endRule += " (the stored end name " + quotedName(stored.endName) + " was not found)";
        }
    }
    if (chain.controller != standin::kNone) {
        // The wanted name is built from the end item's, so without an end item it stays empty and
        // the test by name below is skipped.
        const std::string wanted =
            chain.end != standin::kNone ? scene.name(chain.end) + kControllerSuffix : std::string();
        // The default rule compares names as the plug-in does, count suffix stripped by its own function.
        if (named && scene.name(chain.controller) == stored.controllerName) {
            d.controllerRule = "by the controller name stored with the instance";
        } else if (!wanted.empty() && qm::baseNameMatches(scene.name(chain.controller).c_str(), wanted)) {
            d.controllerRule = "named after the end item (" + quotedName(wanted) + "), " + searchedFrom(scene);
        } else {
            // Neither the stored name nor the one derived from the end item fits, so the item must
            // have come from another choice.
            d.controllerRule = "picked for the instance";
        }
    }

    if (chain.controller == standin::kNone) {
        // A missing end item is reported ahead of the missing controller, as the default
        // controller name cannot be formed without it.
        if (chain.end == standin::kNone) {
            d.reason = missingEndReason(scene, chain.root);
        } else if (named) {
            d.reason =
                "no controller: the stored controller name " + quotedName(stored.controllerName) + " names no item";
        } else {
            const std::string wanted = scene.name(chain.end) + kControllerSuffix;
            // The chain has no controller, so an item found by this name is taken to lie outside
            // the hierarchy that was searched.
            const bool elsewhere = scene.findItem(wanted) != standin::kNone;
            d.reason = "no controller: the controller is the item named " + quotedName(wanted) +
                       " (the end item's name followed by \"" + kControllerSuffix + "\"), " + searchedFrom(scene) +
                       (elsewhere ? "; the item of that name lies outside that hierarchy" : "; no item has that name");
        }
        return d;
    }
    if (chain.end == standin::kNone) {
        d.reason = missingEndReason(scene, chain.root);
        return d;
    }
    // An end item found by its stored name can sit at any depth, so the links up to the root are
    // checked here.
    if (chain.middle == standin::kNone || chain.upper == standin::kNone || scene.parent(chain.upper) != chain.root) {
        d.reason = "the end item " + itemText(scene, chain.end) + " is not three generations below the root " +
                   itemText(scene, chain.root);
        return d;
    }
    for (const auto& [bone, length] : {std::pair{chain.upper, chain.len0}, std::pair{chain.middle, chain.len1}}) {
        // The size is compared without its sign, and the negated test also turns away NaN, for
        // which every comparison is false.
        if (!(std::fabs(length) >= kShortestBone)) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", length);
            d.reason = "the limb bone " + itemText(scene, bone) + " has rest length " + text +
                       "; the solver binds bones of at least " + shortest(kShortestBone);
            return d;
        }
    }
    // Whatever the tests above did not name still gets a reason, so `bound` false never comes with
    // an empty text.
    d.bound = chain.complete;
    if (!d.bound) d.reason = "the chain is incomplete";
    return d;
}

}  // namespace qm_cli
