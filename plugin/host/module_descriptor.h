/* The module descriptor that a plug-in file exports as the data symbol _mod_descrip.
 * The host reads these records; their field order is fixed. */
#ifndef QUELLOMARK_HOST_MODULE_DESCRIPTOR_H
#define QUELLOMARK_HOST_MODULE_DESCRIPTOR_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_MODULE_SYNC 0x04121994u /* synchronisation word of every descriptor */
#define HOST_MODULE_VERSION 3u /* descriptor version */
#define HOST_MODULE_MACHINE 0x300u /* machine word */
#define HOST_ACTIVATE_VERSION 4 /* version passed to server activation */

/* A tag of a server: text owned by the module, tag word. The list ends with { none, 0 }. */
typedef struct HostTagInfo {
    const char* text;
    uint32_t tag;
} HostTagInfo;

/* Server activation: fills the host's record `local` (owned by the host).
 * Returns 0 on success, 1 for a version the server does not speak. serverData may be none. */
typedef int(HOST_CALL* HostActivateFunc)(int32_t version, HostGlobalFunc lookup, void* local, void* serverData);

/* A server of the module. The list ends with a record whose four fields are all zero. */
typedef struct HostServerRecord {
    const char* className; /* e.g. "ItemMotionHandler" */
    const char* name; /* the server's name */
    HostActivateFunc activate; /* activation entry */
    const HostTagInfo* tagInfo; /* tag list, may be shared between servers */
} HostServerRecord;

/* Startup: called once after loading; its result is the startup result the host receives. */
typedef int32_t(HOST_CALL* HostStartupFunc)(void);
/* Shutdown: called once before unloading. */
typedef void(HOST_CALL* HostShutdownFunc)(void);

typedef struct HostModuleDescriptor {
    uint32_t sysSync; /* HOST_MODULE_SYNC */
    uint32_t sysVersion; /* HOST_MODULE_VERSION */
    uint32_t sysMachine; /* HOST_MODULE_MACHINE */
    HostStartupFunc startup; /* never none */
    HostShutdownFunc shutdown; /* never none */
    const HostServerRecord* serverDefs; /* zero-terminated list of servers */
} HostModuleDescriptor;

#define HOST_MODULE_SYMBOL "_mod_descrip"

#ifdef __cplusplus
}
#endif

#endif
