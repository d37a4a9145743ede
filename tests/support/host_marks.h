// Telling the host's time apart from the plug-in's: the five scene services replaced by tables
// that call the stand-in host's own entries and mark the calls as being inside the host.
// An allocation made while insideHost() is the host's (a new key, a cache), not the plug-in's.
#pragma once

#include "standin/host.h"

namespace qm_test {

// Offers the marking tables in place of the host's scene services. Call it before the plug-in
// is activated: activation keeps the tables it is given.
void markHostServices(standin::Host& host);

// True while a marked service entry (or a HostScope) is running.
bool insideHost() noexcept;

// Marks a stretch of host code that the plug-in calls by other means (the access record).
class HostScope {
public:
    HostScope() noexcept;
    ~HostScope();
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
};

}  // namespace qm_test
