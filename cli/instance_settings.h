// An instance's settings as its block in the scene file holds them.
#pragma once

#include <optional>
#include <string>

#include "standin/host.h"

namespace qm_cli {

struct InstanceSettings {
    std::string controllerName;  // empty: no controller
    std::string endName;  // empty: no end item
    double autoStretch = 0.0;  // single precision, as stored
    double maxStretch = 0.0;
};

// Runs the instance's save entry and reads the block: two names, two floats, three envelopes.
// None when the save fails or the block is not laid out that way.
std::optional<InstanceSettings> readInstanceSettings(standin::Host& host, standin::InstanceId id);

// Replaces the two floats of the block and loads it back through the instance's load entry.
// Throws CommandError when the block cannot be read or loaded.
void writeStretchSettings(standin::Host& host, standin::InstanceId id, double autoStretch, double maxStretch);

}  // namespace qm_cli
