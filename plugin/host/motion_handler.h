/* The records the host hands to the activation of an "ItemMotionHandler" server,
 * and the motion access record of every evaluation. The host owns all of them;
 * activation only stores entries into them. */
#ifndef QUELLOMARK_HOST_MOTION_HANDLER_H
#define QUELLOMARK_HOST_MOTION_HANDLER_H

#include "host/host_types.h"
#include "host/save_load.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_MOTION_HANDLER_CLASS "ItemMotionHandler"

/* Instance operations, in the order the host reads them. */
typedef struct HostInstanceFuncs {
    void* priv; /* the host's own leading word; the plug-in leaves it untouched */
    /* New instance for item; none when no memory can be had. hostData and error may be none. */
    HostInstance(HOST_CALL* create)(void* hostData, HostItem item, HostError* error);
    /* Releases what the instance owns; accepts none. */
    void(HOST_CALL* destroy)(HostInstance instance);
    /* Copies src into dst; returns none or an error text. */
    HostError(HOST_CALL* copy)(HostInstance dst, HostInstance src);
    /* Reads the instance's block from the load state; returns none or an error text. */
    HostError(HOST_CALL* load)(HostInstance instance, const HostLoadState* state);
    /* Writes the instance's block to the save state; returns none or an error text. */
    HostError(HOST_CALL* save)(HostInstance instance, const HostSaveState* state);
    /* One-line description, owned by the instance; never none. */
    const char*(HOST_CALL* describe)(HostInstance instance);
} HostInstanceFuncs;

/* Item operations. */
typedef struct HostItemFuncs {
    /* None-terminated list of the items the instance depends on, owned by the instance and
     * valid until the instance changes or is destroyed. */
    const HostItem*(HOST_CALL* useItems)(HostInstance instance);
    /* Remaps item ids: pairs (old, new) read two at a time, ended by an old id of none. */
    void(HOST_CALL* changeID)(HostInstance instance, const HostItem* idPairs);
} HostItemFuncs;

/* The motion access record of one evaluation. */
typedef struct HostMotionAccess {
    void* data; /* the host's own handle, first argument of read and write */
    HostItem item; /* the item being evaluated */
    int32_t frame; /* frame number of the evaluation */
    double time; /* evaluation time in seconds */
    /* Fills out with the item's keyed value of the parameter at time. */
    void(HOST_CALL* read)(void* data, int32_t param, double time, double out[3]);
    /* Sets the item's value of the parameter for this evaluation. */
    void(HOST_CALL* write)(void* data, int32_t param, const double value[3]);
} HostMotionAccess;

/* The handler record: entries 1 and 2 point at host-owned records the plug-in fills. */
typedef struct HostMotionHandler {
    HostInstanceFuncs* inst;
    HostItemFuncs* item;
    /* Evaluates the instance for the access record (owned by the host, valid during the call). */
    void(HOST_CALL* evaluate)(HostInstance instance, const HostMotionAccess* access);
    /* Flags of the instance; 0 for none. */
    uint32_t(HOST_CALL* flags)(HostInstance instance);
} HostMotionHandler;

#ifdef __cplusplus
}
#endif

#endif
