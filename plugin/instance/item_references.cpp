/*
 * Reports the items an instance refers to and rewrites those references when ids change. The
 * reported list is rebuilt from the instance's fields at each useItems call, so a remap does not
 * show in a list handed out before.
 */
#include "instance/item_references.h"

namespace qm {

namespace {

// Where an item is remapped: the new id of the first pair whose old id is item.
void remapItem(HostItem& item, const HostItem* idPairs) noexcept {
    if (item == nullptr) return;
    for (const HostItem* pair = idPairs; pair[0] != nullptr; pair += 2) {
        // With pairs (A, B), (B, C) an item A becomes B, not C, because the search stops at its
        // first match.
        if (pair[0] == item) {
            item = pair[1];
            return;
        }
    }
}

}  // namespace

const HostItem* HOST_CALL useItems(HostInstance instance) noexcept {
    static constexpr HostItem kNoItems[1] = {nullptr};
    auto* solver = static_cast<SolverInstance*>(instance);
    if (solver == nullptr) return kNoItems;
    solver->usedItems.fill(nullptr);
    if (solver->controllerItem != nullptr) {
        solver->usedItems[0] = solver->controllerItem;
        solver->usedItems[1] = solver->endItem;
    }
    return solver->usedItems.data();
}

void HOST_CALL changeItemIds(HostInstance instance, const HostItem* idPairs) noexcept {
    auto* solver = static_cast<SolverInstance*>(instance);
    if (solver == nullptr || idPairs == nullptr) return;
    remapItem(solver->rootItem, idPairs);
    remapItem(solver->controllerItem, idPairs);
    remapItem(solver->endItem, idPairs);
}

}  // namespace qm
