// A plug-in file that offers the motion handler but ends the process while it is loaded,
// started or activated. QM_CRASH_AT picks when: 1 its constructor (as a static object's),
// 2 the module's startup, 3 the handler's activation; QM_CRASH_EXIT ends it with _exit(0) in
// place of a crash.
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "host/module_descriptor.h"
#include "host/motion_handler.h"

namespace {

[[noreturn]] void endHere() {
#ifdef QM_CRASH_EXIT
    ::_exit(0);
#else
    std::raise(SIGSEGV);
    ::_exit(99);  // SIGSEGV held back or ignored: still no way on
#endif
}

#if QM_CRASH_AT == 1
[[gnu::constructor]] void crashWhenLoaded() { endHere(); }
#endif

std::int32_t HOST_CALL crashStartup() {
#if QM_CRASH_AT == 2
    endHere();
#endif
    return 1;
}

void HOST_CALL crashShutdown() {}

int HOST_CALL crashActivate(std::int32_t, HostGlobalFunc, void*, void*) {
#if QM_CRASH_AT == 3
    endHere();
#endif
    return 0;
}

const HostServerRecord servers[] = {
    {HOST_MOTION_HANDLER_CLASS, "Quellomark", crashActivate, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC, HOST_MODULE_VERSION, HOST_MODULE_MACHINE, crashStartup, crashShutdown, servers,
};
