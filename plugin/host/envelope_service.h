/* "Animation Envelopes": creating groups, envelopes and keys, and storing envelopes. */
#ifndef QUELLOMARK_HOST_ENVELOPE_SERVICE_H
#define QUELLOMARK_HOST_ENVELOPE_SERVICE_H

#include "host/host_types.h"
#include "host/save_load.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_ENVELOPE_SERVICE_NAME "Animation Envelopes"

#define HOST_ENVELOPE_TYPE_NUMBER 2 /* a plain number envelope */

/* Key field codes of keySet and keyGet. */
#define HOST_KEY_VALUE 0 /* the key's value, a double */
#define HOST_KEY_TIME 1 /* the key's time, a double */

typedef struct HostEnvelopeFuncs {
    /* New envelope (and its channel) named name in group; none when group is none. */
    HostEnvelope(HOST_CALL* create)(HostChanGroup group, const char* name, int32_t type);
    /* Removes an envelope and its channel from the scene; accepts none. */
    void(HOST_CALL* destroy)(HostEnvelope envelope);
    /* New channel group named name inside parent (at the top level for none). */
    HostChanGroup(HOST_CALL* createGroup)(HostChanGroup parent, const char* name);
    /* Removes a group with everything inside it; accepts none. */
    void(HOST_CALL* destroyGroup)(HostChanGroup group);
    /* Appends the envelope's keys to the state; none writes an empty envelope. Returns 1. */
    int32_t(HOST_CALL* save)(HostEnvelope envelope, const HostSaveState* state);
    /* Consumes the next stored envelope and replaces the envelope's keys with it; for none it
     * is consumed and dropped. Returns 1, or 0 when the next value is no envelope. */
    int32_t(HOST_CALL* load)(HostEnvelope envelope, const HostLoadState* state);
    /* The key at exactly time, or none. */
    HostKey(HOST_CALL* findKey)(HostEnvelope envelope, double time);
    /* Key after prev (the first for prev none), or none. */
    HostKey(HOST_CALL* nextKey)(HostEnvelope envelope, HostKey prev);
    /* Adds a key (replacing the value of a key at exactly that time); none for envelope none. */
    HostKey(HOST_CALL* createKey)(HostEnvelope envelope, double time, double value);
    /* Removes a key; accepts none. */
    void(HOST_CALL* destroyKey)(HostEnvelope envelope, HostKey key);
    /* Sets a key field from *value (HOST_KEY_VALUE). Returns 1, or 0 when unknown. */
    int32_t(HOST_CALL* keySet)(HostEnvelope envelope, HostKey key, int32_t code, void* value);
    /* Reads a key field (HOST_KEY_VALUE, HOST_KEY_TIME) into *value. Returns 1, or 0 when
     * unknown. */
    int32_t(HOST_CALL* keyGet)(HostEnvelope envelope, HostKey key, int32_t code, void* value);
} HostEnvelopeFuncs;

#ifdef __cplusplus
}
#endif

#endif
