// The host handles the stand-in host hands out: tagged ids, never pointers, so that a stale or
// foreign handle is recognised as unknown instead of being dereferenced.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "standin/scene_types.h"

namespace standin {

// A handle is (tag << kHandleIdBits) | id; the tag tells the kind of handle.
inline constexpr unsigned kHandleIdBits = 28;
inline constexpr std::uint32_t kMaxHandleId = (1u << kHandleIdBits) - 1;

enum class HandleTag : std::uint32_t { Item = 1, Group = 2, Channel = 3, Envelope = 4, Key = 5 };

inline void* makeHandle(HandleTag tag, std::uint32_t id) {
    if (id == kNone || id > kMaxHandleId) return nullptr;
    return reinterpret_cast<void*>(
        static_cast<std::uintptr_t>((static_cast<std::uint32_t>(tag) << kHandleIdBits) | id));
}

// The id inside a handle of the tag; none for none, another tag or a value that is no handle.
inline std::uint32_t handleId(const void* handle, HandleTag tag) {
    // Below the tag's first handle the difference wraps to a large value, so one comparison
    // checks the tag and the range.
    const std::uintptr_t id =
        reinterpret_cast<std::uintptr_t>(handle) - (std::uintptr_t{static_cast<std::uint32_t>(tag)} << kHandleIdBits);
    return id <= kMaxHandleId ? static_cast<std::uint32_t>(id) : kNone;
}

inline HostItem toHostItem(ItemId id) { return static_cast<HostItem>(makeHandle(HandleTag::Item, id)); }
inline HostChanGroup toHostGroup(GroupId id) { return static_cast<HostChanGroup>(makeHandle(HandleTag::Group, id)); }
inline HostChannel toHostChannel(EnvelopeId id) { return static_cast<HostChannel>(makeHandle(HandleTag::Channel, id)); }
inline HostEnvelope toHostEnvelope(EnvelopeId id) {
    return static_cast<HostEnvelope>(makeHandle(HandleTag::Envelope, id));
}
inline HostKey toHostKey(KeyId id) { return static_cast<HostKey>(makeHandle(HandleTag::Key, id)); }

inline ItemId fromHostItem(HostItem item) { return handleId(item, HandleTag::Item); }
inline GroupId fromHostGroup(HostChanGroup group) { return handleId(group, HandleTag::Group); }
inline EnvelopeId fromHostChannel(HostChannel channel) { return handleId(channel, HandleTag::Channel); }
inline EnvelopeId fromHostEnvelope(HostEnvelope envelope) { return handleId(envelope, HandleTag::Envelope); }
inline KeyId fromHostKey(HostKey key) { return handleId(key, HandleTag::Key); }

// An id that no table holds: the scene answers none for it.
inline constexpr std::uint32_t kUnknownId = 0xFFFFFFFFu;
// For the hierarchy queries, where none stands for the top level: none stays none, and a handle
// that is no item becomes kUnknownId, so that it reads neither as the top level nor as an item.
inline ItemId fromHostItemOrTop(HostItem item) {
    const auto raw = reinterpret_cast<std::uintptr_t>(item);
    if (raw == 0) return kNone;
    const std::uintptr_t id = raw - (std::uintptr_t{static_cast<std::uint32_t>(HandleTag::Item)} << kHandleIdBits);
    return id - 1 < kMaxHandleId ? static_cast<ItemId>(id) : kUnknownId;
}

}  // namespace standin
