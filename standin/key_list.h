// The keys of one envelope, sorted by time, in one contiguous buffer.
//
// A scene run adds keys at the end, frame after frame, and evaluates frame after frame near the
// key it found last, so the keys sit together rather than in nodes spread over the heap. Keys
// added in the middle go into a gap that the buffer keeps where the last key was added or
// removed: a run of additions near one another (a second pass over the frames, each a little
// later) moves the gap by a few keys each time, not the whole tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "standin/scene_types.h"

namespace standin {

// A key and the id its handle carries, 24 bytes. Most keys have no tension, continuity or bias
// (every key a file gives as a pair), so a key that has any (`weighted`) keeps them beside the
// keys, in Scene::Impl::keyWeights. The time is unique within the envelope and never changes once
// the key is made.
struct KeyEntry {
    double time = 0.0;
    double value = 0.0;
    KeyId id = kNone;
    std::uint8_t shapeCode = 0;  // a KeyShape
    bool weighted = false;

    KeyShape shape() const { return static_cast<KeyShape>(shapeCode); }
};
static_assert(sizeof(KeyEntry) == 24);
// The buffer's slots are plain memory until a key is written there: a grown buffer is not
// filled with empty keys first, which with many envelopes growing at once was memory written
// twice for every key.
static_assert(std::is_trivially_copyable_v<KeyEntry> && std::is_trivially_destructible_v<KeyEntry>);

class KeyList {
public:
    KeyList() = default;
    // An envelope's keys move with its record and are never copied.
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;
    KeyList(KeyList&& other) noexcept;
    KeyList& operator=(KeyList&& other) noexcept;
    ~KeyList() = default;

    std::size_t size() const { return capacity_ - gapSize_; }
    bool empty() const { return size() == 0; }

    const KeyEntry& operator[](std::size_t i) const { return buffer_[i < gapAt_ ? i : i + gapSize_]; }
    KeyEntry& operator[](std::size_t i) { return buffer_[i < gapAt_ ? i : i + gapSize_]; }
    const KeyEntry& back() const { return (*this)[size() - 1]; }
    // The keys as one array when no gap splits them (as when they were all added at the end),
    // else none.
    const KeyEntry* contiguous() const { return gapSize_ == 0 || gapAt_ == size() ? buffer_.get() : nullptr; }

    // The first key whose time is greater than `time` (size() when none is); `time` not NaN.
    std::size_t upperBound(double time) const;
    // The key at exactly `time` (the key at 0 for -0 as well), or size() when there is none.
    std::size_t find(double time) const;
    // The key of id `id`, or size() when there is none: by halving when the ids grow with the
    // times (`ordered`), else by a look at each key.
    std::size_t findId(KeyId id, bool ordered) const;

    // Asks for the cache lines of the keys at `i` and after it (the key a search at a later time
    // finds next, or the room where the next key at the end goes); changes nothing. Inline for the
    // scene's cache hints (speed/scene_prefetch.cpp), which call it for every keyed channel ahead.
    void prefetchFrom(std::size_t i) const {
        const std::size_t at = i < gapAt_ ? i : i + gapSize_;
        if (at >= capacity_) return;
        const char* first = reinterpret_cast<const char*>(buffer_.get() + at);
        // A 48-byte key spans at most two lines, with the next one at most three.
        __builtin_prefetch(first);
        __builtin_prefetch(first + sizeof(KeyEntry) - 1);
        if (at + 1 < capacity_) __builtin_prefetch(first + 2 * sizeof(KeyEntry) - 1);
    }

    // Makes room at `at` (0..size()) and returns the new entry there.
    KeyEntry& insert(std::size_t at);
    void erase(std::size_t at);
    void clear();
    // Room for `count` keys in all, without a gap left over in the middle.
    void reserve(std::size_t count);

private:
    void moveGap(std::size_t at);
    // A buffer of `capacity` slots holding the keys as they are, the gap at their end.
    void regrow(std::size_t capacity);

    // The keys before the gap, the gap (slots not written yet, or left by keys moved or erased),
    // the keys after it.
    struct FreeSlots {
        void operator()(KeyEntry* slots) const { ::operator delete(slots); }
    };
    std::unique_ptr<KeyEntry[], FreeSlots> buffer_;
    std::uint32_t capacity_ = 0;
    std::uint32_t gapAt_ = 0;  // index of the first key after the gap
    std::uint32_t gapSize_ = 0;
};

}  // namespace standin
