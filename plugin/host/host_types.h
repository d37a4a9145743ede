/* Basic types shared by every host interface record.
 * All handles are opaque and owned by the host; a null handle ("none")
 * stands for the absence of the item, group, channel, envelope or key.
 *
 * Threads, for every header of host/: the host calls the plug-in's entries one at a time, on
 * the thread it runs its scene on, and the plug-in calls the host's service tables only from
 * within those calls. No entry and no table may be used from another thread, and calls for one
 * instance never overlap. Every entry is HOST_CALL and reports through its return value alone;
 * none lets an exception out. */
#ifndef QUELLOMARK_HOST_TYPES_H
#define QUELLOMARK_HOST_TYPES_H

#include <stdint.h>

/* Every entry that crosses the plug-in boundary uses the C calling convention. */
#if defined(_WIN32)
#define HOST_CALL __cdecl
#else
#define HOST_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostItemTag* HostItem; /* a scene item; none = no item */
typedef struct HostChanGroupTag* HostChanGroup; /* a channel group; none = no group */
typedef struct HostChannelTag* HostChannel; /* a channel of a group; none = no channel */
typedef struct HostEnvelopeTag* HostEnvelope; /* an animation envelope; none = no envelope */
typedef struct HostKeyTag* HostKey; /* a key of an envelope; none = no key */
typedef void* HostInstance; /* a plug-in instance, owned by the plug-in */

/* An error text returned to the host: none for success, otherwise a static text of the plug-in. */
typedef const char* HostError;

/* Service lookup: the table of the named service for the use code, or none when the host has
 * no such service. The table is owned by the host and stays valid while the plug-in is loaded. */
typedef void*(HOST_CALL* HostGlobalFunc)(const char* serviceName, int32_t useCode);

/* Item kind codes as the item service reports them. */
enum { HOST_ITEM_OBJECT = 0, HOST_ITEM_LIGHT = 1, HOST_ITEM_CAMERA = 2, HOST_ITEM_BONE = 3 };

/* Parameter codes of the item service's parameter query and of the motion access record. */
enum {
    HOST_PARAM_POSITION = 1,
    HOST_PARAM_ROTATION = 5, /* heading, pitch, bank in radians */
    HOST_PARAM_SCALING = 6,
    HOST_PARAM_PIVOT = 7,
    HOST_PARAM_WORLD_POSITION = 8, /* position carried into world space by the parent's world matrix */
    HOST_PARAM_PIVOT_ROTATION = 12 /* heading, pitch, bank in radians */
};

#ifdef __cplusplus
}
#endif

#endif
