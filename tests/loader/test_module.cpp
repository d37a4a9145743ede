// A small plug-in file for the loader's tests. Compile definitions pick what is wrong with it:
//   QM_TEST_SYNC=<word>       the descriptor's synchronisation word
//   QM_TEST_VERSION=<n>       the descriptor version
//   QM_TEST_NO_DESCRIPTOR     the descriptor under another name, no _mod_descrip
//   QM_TEST_ENDLESS_SERVERS   a server list without its closing record
//   QM_TEST_ENDLESS_TAGS      a tag list without its closing record
//   QM_TEST_STARTUP=<n>       what the startup returns (0: the module does not start)
//   QM_TEST_CONTROL_NAMES     ESC and BEL in its server's class, name and tag texts
// Without any of them it is a sound module with one server, "TestProbe"/"Probe", whose
// activation keeps the `local` record (an int counter) and whose shutdown increments it.
#include <cstdint>

#include "host/module_descriptor.h"

#if defined(_WIN32)
#define QM_TEST_EXPORT __declspec(dllexport)
#else
#define QM_TEST_EXPORT __attribute__((visibility("default")))
#endif

#ifndef QM_TEST_SYNC
#define QM_TEST_SYNC HOST_MODULE_SYNC
#endif
#ifndef QM_TEST_VERSION
#define QM_TEST_VERSION HOST_MODULE_VERSION
#endif

namespace {

int* shutdownCounter = nullptr;

#ifndef QM_TEST_STARTUP
#define QM_TEST_STARTUP 7
#endif

std::int32_t HOST_CALL probeStartup() { return QM_TEST_STARTUP; }

void HOST_CALL probeShutdown() {
    if (shutdownCounter) ++*shutdownCounter;
}

// Keeps the host's counter and answers the version it was given, so tests see both arrive.
int HOST_CALL probeActivate(std::int32_t version, HostGlobalFunc, void* local, void*) {
    shutdownCounter = static_cast<int*>(local);
    return static_cast<int>(version);
}

#if defined(QM_TEST_CONTROL_NAMES)
#define QM_TEST_CLASS "Test\x1b[2JProbe"
#define QM_TEST_NAME "Pro\x1b[31mbe\x07"
#define QM_TEST_TAG "Probe\x1b tag"
#else
#define QM_TEST_CLASS "TestProbe"
#define QM_TEST_NAME "Probe"
#define QM_TEST_TAG "Probe"
#endif

#if defined(QM_TEST_ENDLESS_TAGS)
constexpr int kTagCount = 1500;
struct EndlessTags {
    HostTagInfo tags[kTagCount];
    constexpr EndlessTags() : tags{} {
        for (HostTagInfo& tag : tags)
            tag = {"Probe", 1};
    }
};
constexpr EndlessTags endlessTags;
const HostTagInfo* const probeTags = endlessTags.tags;
#else
const HostTagInfo probeTagList[] = {{QM_TEST_TAG, 0x409}, {"Probe tag two", 0x10000}, {nullptr, 0}};
const HostTagInfo* const probeTags = probeTagList;
#endif

#if defined(QM_TEST_ENDLESS_SERVERS)
constexpr int kServerCount = 1500;
struct EndlessServers {
    HostServerRecord servers[kServerCount];
    constexpr EndlessServers() : servers{} {
        for (HostServerRecord& server : servers) {
            server = {"TestProbe", "Probe", probeActivate, nullptr};
        }
    }
};
constexpr EndlessServers endlessServers;
const HostServerRecord* const probeServers = endlessServers.servers;
#else
const HostServerRecord probeServerList[] = {
    {QM_TEST_CLASS, QM_TEST_NAME, probeActivate, probeTags},
    {nullptr, nullptr, nullptr, nullptr},
};
const HostServerRecord* const probeServers = probeServerList;
#endif

}  // namespace

#if !defined(QM_TEST_NO_DESCRIPTOR)
#define QM_TEST_DESCRIPTOR_NAME _mod_descrip
#else
// A sound descriptor exported under a misspelt name: the file lacks only _mod_descrip.
#define QM_TEST_DESCRIPTOR_NAME mod_descrip
#endif

extern "C" QM_TEST_EXPORT const HostModuleDescriptor QM_TEST_DESCRIPTOR_NAME = {
    QM_TEST_SYNC, QM_TEST_VERSION, HOST_MODULE_MACHINE, probeStartup, probeShutdown, probeServers,
};
