// Channel drivers whose path leads to no envelope, and how to name a parameter channel in messages.
#pragma once

#include <string>
#include <vector>

#include "standin/scene.h"

namespace qm_cli {

// A parameter channel as messages name it: "Forearm" Position.Z.
std::string channelText(const standin::Scene& scene, standin::ItemId item, standin::Param param, int component);

struct LostDriver {
    standin::ItemId item = standin::kNone;  // the driven item
    standin::Param param = standin::Param::Position;
    int component = 0;
    const standin::Driver* driver = nullptr;
    bool itemMissing = false;  // the path names an item the scene does not have
};

// The drivers of the items, in their order, that follow nothing now.
std::vector<LostDriver> lostDrivers(const standin::Scene& scene, const std::vector<standin::ItemId>& items);

// One line: the driven channel, the path it follows, what of it the scene lacks, and the nearest
// item name where an item is missing ("; did you mean ...?" at its end); `note` goes before that.
std::string lostDriverText(const standin::Scene& scene, const LostDriver& lost, const std::string& note = {});

}  // namespace qm_cli
