#include "rig/rig_binding.h"

#include <cmath>
#include <string>

#include "services/service_calls.h"
#include "record/product_names.h"
#include "rig/item_names.h"
#include "rig/item_search.h"
#include "rig/solver_channels.h"

namespace qm {

namespace {

// Counted after the root's first bone child.
constexpr int kEndBoneGenerationsAfterFirst = kEndBoneGeneration - 1;

// A length of exactly shortestBone passes; a host answer that is no number never does.
bool isUsableLength(double length) noexcept { return std::isfinite(length) && std::fabs(length) >= kShortestBone; }

// Both stored names are resolved together or not at all.
void resolveStoredNames(const HostServices& services, SolverInstance& instance) noexcept {
    if (!instance.pendingControllerName || !instance.pendingEndName || instance.rootItem == nullptr) return;
    const HostItemInfo* items = services.items;
    instance.controllerItem = findItemByName(items, nullptr, *instance.pendingControllerName);
    instance.endItem = findItemByBaseName(items, instance.controllerItem, *instance.pendingEndName);
    if (instance.endItem == nullptr) {
        // An end item is part of the root item's chain, not of the controller's hierarchy.
        instance.endItem = findItemByName(items, instance.rootItem, *instance.pendingEndName);
    }
    instance.pendingControllerName.reset();
    instance.pendingEndName.reset();
}

HostItem defaultController(const HostServices& services, HostItem endItem) noexcept {
    try {
        const std::string wanted = itemNameString(services.items, endItem) + kControllerSuffix;
        return findItemByBaseName(services.items, topSelectedAncestor(services.lookup, services.items), wanted);
    } catch (...) {
        return nullptr;  // no memory for the wanted name: the controller stays to be found
    }
}

}  // namespace

void discoverRig(const HostServices& services, SolverInstance& instance) noexcept {
    if (instance.endItem == nullptr) {
        instance.endItem = findDescendantBone(services.items, instance.rootItem, kEndBoneGenerationsAfterFirst);
    }
    if (instance.controllerItem == nullptr && instance.endItem != nullptr) {
        instance.controllerItem = defaultController(services, instance.endItem);
    }
}

void bindRig(const HostServices& services, SolverInstance& instance) noexcept {
    resolveStoredNames(services, instance);
    if (instance.endItem == nullptr) discoverRig(services, instance);
    if (instance.controllerItem == nullptr) return;
    if (!instance.boneLengths.empty()) return;
    if (instance.endItem == nullptr) return;

    HostItem middleBone = queryParent(services.items, instance.endItem);
    HostItem upperBone = queryParent(services.items, middleBone);
    if (queryParent(services.items, upperBone) != instance.rootItem) return;

    const double upperLength = queryRestLength(services.bones, upperBone);
    const double middleLength = queryRestLength(services.bones, middleBone);
    if (!isUsableLength(upperLength) || !isUsableLength(middleLength)) return;
    try {
        instance.boneLengths.reserve(2);
    } catch (...) {
        return;
    }
    instance.boneLengths.push_back(upperLength);
    instance.boneLengths.push_back(middleLength);
    bindSolverChannels(services, instance);
}

}  // namespace qm
