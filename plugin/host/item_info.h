/* "LW Item Info 3": items, their hierarchy, names and parameters.
 * Every query accepts none and unknown handles and then answers none, 0 or zeros. */
#ifndef QUELLOMARK_HOST_ITEM_INFO_H
#define QUELLOMARK_HOST_ITEM_INFO_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_ITEM_INFO_NAME "LW Item Info 3"

typedef struct HostItemInfo {
    /* First item of the kind. For HOST_ITEM_BONE and an object: that object's first bone;
     * for another kind and item none: the scene's first item of that kind; otherwise none. */
    HostItem(HOST_CALL* first)(int32_t kind, HostItem item);
    /* Next item of the same kind (for bones: the next bone of the same object), or none. */
    HostItem(HOST_CALL* next)(HostItem item);
    /* First child, or none. For none: the first item at the top of the hierarchy. */
    HostItem(HOST_CALL* firstChild)(HostItem parent);
    /* Child of parent after prev, or none. For parent none: the next top-level item. */
    HostItem(HOST_CALL* nextChild)(HostItem parent, HostItem prev);
    /* Parent, or none at the top of the hierarchy. */
    HostItem(HOST_CALL* parent)(HostItem item);
    /* Kind code (HOST_ITEM_*); -1 for none or an unknown handle. */
    int32_t(HOST_CALL* type)(HostItem item);
    /* Name text owned by the host, valid until the scene changes; none for none. */
    const char*(HOST_CALL* name)(HostItem item);
    /* Fills out with the parameter's value at time (HOST_PARAM_*); leaves it alone when
     * the item or code is unknown. */
    void(HOST_CALL* param)(HostItem item, int32_t param, double time, double out[3]);
    /* The item's own channel group, or none. */
    HostChanGroup(HOST_CALL* chanGroup)(HostItem item);
} HostItemInfo;

#ifdef __cplusplus
}
#endif

#endif
