// The lines that describe what a handler instance holds: its items, chain, channels and settings.
#pragma once

#include <nlohmann/json.hpp>

#include "standin/host.h"

namespace qm_cli {

// groupExisted: whether the solver's channel group was in the scene before the instance was made,
// so that the report can tell a group the instance created from one it found.
void printInstanceReport(standin::Host& host, standin::InstanceId instance, standin::ItemId root, bool groupExisted);

using Json = nlohmann::ordered_json;

// The same as JSON (docs/cli.md): endItem, controller, chain, chainComplete, restLengths,
// channelGroup, autoStretch, maxStretch, smoothHandover.
Json instanceReportJson(standin::Host& host, standin::InstanceId instance, standin::ItemId root, bool groupExisted);

// The document's text, as the command writes its JSON files.
std::string jsonText(const Json& json);

}  // namespace qm_cli
