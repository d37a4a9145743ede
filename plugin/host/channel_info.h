/* "Channel Info 2": channel groups, channels and their values. */
#ifndef QUELLOMARK_HOST_CHANNEL_INFO_H
#define QUELLOMARK_HOST_CHANNEL_INFO_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_CHANNEL_INFO_NAME "Channel Info 2"

typedef struct HostChannelInfo {
    /* Subgroup of parent after prev (the first for prev none), or none after the last.
     * For parent none: the top-level groups. */
    HostChanGroup(HOST_CALL* nextGroup)(HostChanGroup parent, HostChanGroup prev);
    /* Channel of group after prev (the first for prev none), or none after the last. */
    HostChannel(HOST_CALL* nextChannel)(HostChanGroup group, HostChannel prev);
    /* Name text owned by the host; none for none. */
    const char*(HOST_CALL* groupName)(HostChanGroup group);
    /* Name text owned by the host; none for none. */
    const char*(HOST_CALL* channelName)(HostChannel channel);
    /* The channel's envelope, or none. */
    HostEnvelope(HOST_CALL* channelEnvelope)(HostChannel channel);
    /* The envelope's value at time; 0 for none. */
    double(HOST_CALL* envelopeValue)(HostEnvelope envelope, double time);
} HostChannelInfo;

#ifdef __cplusplus
}
#endif

#endif
