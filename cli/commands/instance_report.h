// The lines that describe what a handler instance holds: its items, chain, channels and settings.
#pragma once

#include "standin/host.h"

namespace qm_cli {

// groupExisted: whether the solver's channel group was in the scene before the instance was made,
// so that the report can tell a group the instance created from one it found.
void printInstanceReport(standin::Host& host, standin::InstanceId instance, standin::ItemId root,
                         bool groupExisted);

}  // namespace qm_cli
