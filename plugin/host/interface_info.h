/* "LW Interface Info 3": the user interface's state. Looked up when needed. */
#ifndef QUELLOMARK_HOST_INTERFACE_INFO_H
#define QUELLOMARK_HOST_INTERFACE_INFO_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_INTERFACE_INFO_NAME "LW Interface Info 3"

typedef struct HostInterfaceInfo {
    /* Selected items, first selected first, ended by none; owned by the host and valid until
     * the selection changes. Never none: an empty selection is a list holding only none. */
    const HostItem*(HOST_CALL* selectedItems)(void);
} HostInterfaceInfo;

#ifdef __cplusplus
}
#endif

#endif
