// The per-item instance of the motion handler.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "math/vector_ops.h"
#include "record/product_names.h"

namespace qm {

struct SolverInstance {
    char description[128] = {};  // always empty: nothing writes it
    Vec3d upHint{0.0, 1.0, 0.0};  // up reference carried from one evaluation to the next
    HostItem rootItem = nullptr;  // the item the handler is applied to
    HostItem controllerItem = nullptr;
    HostItem endItem = nullptr;
    // The none-terminated list handed to the host by useItems, refreshed on every call from
    // controllerItem and endItem; its last entry is always none.
    std::array<HostItem, 3> usedItems{};
    std::optional<std::string> pendingControllerName;  // stored name, resolved by bindRig
    std::optional<std::string> pendingEndName;
    std::vector<double> boneLengths;  // empty, or upper and middle rest length
    std::vector<HostEnvelope> angleEnvelopes;  // empty, or AngleArm1, AngleArm2, none
    std::vector<HostEnvelope> offsetEnvelopes;  // empty, or none, ZPosArm2, ZPosArm3
    HostEnvelope blendEnvelope = nullptr;  // "IKFKBlend"
    HostEnvelope ctrlRotEnvelope = nullptr;  // "CtrlRotConst", stored only
    HostEnvelope stretchEnvelope = nullptr;  // "Stretch"
    double maxStretch = kDefaultMaxStretch;
    double autoStretch = kDefaultAutoStretch;
    bool smoothHandover = false;  // "Smooth Hand-over": solveTwoBoneSmooth in place of solveTwoBone
};

}  // namespace qm
