// The services the handler's activation keeps: the module's one piece of state of its own.
#pragma once

#include "services/host_services.h"

namespace qm {

// Written only by the handler's activation; the module's entries hand it to the layers below.
extern HostServices hostServices;

}  // namespace qm
