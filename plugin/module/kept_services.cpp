#include "module/kept_services.h"

namespace qm {

HostServices hostServices;

}  // namespace qm
