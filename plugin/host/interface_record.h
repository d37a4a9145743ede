/* The record the host hands to the activation of an "ItemMotionInterface" server. */
#ifndef QUELLOMARK_HOST_INTERFACE_RECORD_H
#define QUELLOMARK_HOST_INTERFACE_RECORD_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_MOTION_INTERFACE_CLASS "ItemMotionInterface"

typedef struct HostXPanelTag* HostXPanel; /* an XPanel of the "LWXPanel" service */

typedef struct HostInterface {
    HostInstance inst; /* the instance the interface is for; set by the host */
    HostXPanel panel; /* the interface panel, none for no panel; set by activation */
    /* Opens the modal options of the instance; returns none or an error text. */
    HostError(HOST_CALL* options)(HostInstance instance);
    /* Runs a command text on the instance; returns none or an error text. */
    HostError(HOST_CALL* command)(HostInstance instance, const char* command);
} HostInterface;

#ifdef __cplusplus
}
#endif

#endif
