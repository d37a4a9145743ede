// An envelope's value through the channel service.
#pragma once

#include "host/channel_info.h"

namespace qm {

// 0 without a channel service, as the host answers for an envelope it does not know.
inline double envelopeValueAt(const HostChannelInfo* channels, HostEnvelope envelope, double time) noexcept
{
    return (channels != nullptr && channels->envelopeValue != nullptr)
               ? channels->envelopeValue(envelope, time)
               : 0.0;
}

}  // namespace qm
