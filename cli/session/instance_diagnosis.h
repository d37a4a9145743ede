// Why an instance did nothing in a run: told from outside the plug-in, from what it saves, the
// items it reports using, the data it was loaded with and the scene's channels.
#pragma once

#include <string>
#include <vector>

#include "cli/session/handler_instances.h"
#include "standin/host.h"

namespace qm_cli {

// One line for each way in which the instance is not ready to solve (no controller, a chain that
// does not check out, solver channels missing), or none when it is bound with a controller.
std::vector<std::string> idleReasons(standin::Host& host, const HandlerInstance& instance);

// Why a bound instance with a controller wrote no keys at the times of a run.
std::string noKeysReason(standin::Host& host, const HandlerInstance& instance, const std::vector<double>& times);

// What is wrong with the data block a scene file gave the instance, when it is not the seven
// values the handler stores; empty when it is, or when the instance was not loaded from a file.
std::string blockLayoutProblem(standin::Host& host, const HandlerInstance& instance);

}  // namespace qm_cli
