/* Save and load states: the host's typed stream of one instance's data in a scene file.
 * Every operation is called with the state's own data handle as its first argument. */
#ifndef QUELLOMARK_HOST_SAVE_LOAD_H
#define QUELLOMARK_HOST_SAVE_LOAD_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostSaveState {
    void* data; /* owned by the host */
    /* Appends a NUL-terminated text; none is written as the empty text. */
    void(HOST_CALL* writeText)(void* data, const char* text);
    /* Appends count single-precision values from values (none only when count is 0). */
    void(HOST_CALL* writeFloats)(void* data, const float* values, int32_t count);
} HostSaveState;

typedef struct HostLoadState {
    void* data; /* owned by the host */
    /* Reads the next value as a text of at most limit characters into buffer, which holds at
     * least limit + 1 bytes, and always ends it with a NUL. Returns the number of characters
     * stored; a read past the end or of a value that is no text stores "" and returns -1. */
    int32_t(HOST_CALL* readText)(void* data, char* buffer, int32_t limit);
    /* Reads up to count single-precision values into values. Returns how many were stored;
     * past the end, or where the next value is no float, nothing is stored and 0 is returned. */
    int32_t(HOST_CALL* readFloats)(void* data, float* values, int32_t count);
} HostLoadState;

#ifdef __cplusplus
}
#endif

#endif
