/*
 * Stateless entries: startup returns a constant, shutdown does nothing.
 */
#include "module/module_entries.h"

namespace qm {

std::int32_t HOST_CALL moduleStartup() noexcept { return 4; }

void HOST_CALL moduleShutdown() noexcept {}

}  // namespace qm
