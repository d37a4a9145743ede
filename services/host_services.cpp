#include "services/host_services.h"

namespace qm {

HostServices hostServices;

}  // namespace qm
