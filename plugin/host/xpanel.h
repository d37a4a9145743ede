/* "LWXPanel": the host's declarative panels. */
#ifndef QUELLOMARK_HOST_XPANEL_H
#define QUELLOMARK_HOST_XPANEL_H

#include "host/host_types.h"
#include "host/interface_record.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_XPANEL_NAME "LWXPanel"

#define HOST_XPANEL_VIEW 0
#define HOST_XPANEL_FORM 1

/* One entry of a control list or a data description; a list ends with an all-zero entry. */
typedef struct HostXPanelEntry {
    uint32_t id;
    const char* label;
    const char* type;
} HostXPanelEntry;

/* Data functions of an XPanel: get returns the value of id (none for no value); set stores it
 * and returns 1 when it was taken. inst is the data given by the host. */
typedef void*(HOST_CALL* HostXPanelGetFunc)(void* inst, uint32_t id);
typedef int32_t(HOST_CALL* HostXPanelSetFunc)(void* inst, uint32_t id, void* value);

typedef struct HostXPanelFuncs {
    /* New XPanel of the kind from the control list (read during the call); none on failure. */
    HostXPanel(HOST_CALL* create)(int32_t kind, const HostXPanelEntry* controls);
    /* Releases an XPanel; accepts none. */
    void(HOST_CALL* destroy)(HostXPanel panel);
    /* Describes the panel's data: the description list (read during the call) and its functions. */
    void(HOST_CALL* describe)(HostXPanel panel, const HostXPanelEntry* data, HostXPanelGetFunc get,
                              HostXPanelSetFunc set);
} HostXPanelFuncs;

#ifdef __cplusplus
}
#endif

#endif
