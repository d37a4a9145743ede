// Where each key id points (its envelope and time), for the whole scene. Threads evaluating
// independent rigs add keys at the same time, so the table grows without moving what it holds:
// slots live in chunks that are never reallocated, a new id is taken with one atomic step, and a
// slot is read without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "standin/scene_types.h"

namespace standin {

struct KeySlot {
    EnvelopeId envelope = kNone;  // none once the key is gone
    double time = 0.0;  // the key's time, which stays while the key does
};

class KeySlotTable {
public:
    // Slot 0 stands for none and is never handed out.
    KeySlotTable() : chunks_(std::make_unique<std::atomic<KeySlot*>[]>(kChunkCount)) { add({}, kNone); }
    ~KeySlotTable() {
        for (std::size_t c = 0; c < kChunkCount; ++c)
            delete[] chunks_[c].load(std::memory_order_relaxed);
    }
    KeySlotTable(const KeySlotTable&) = delete;
    KeySlotTable& operator=(const KeySlotTable&) = delete;

    // Ids handed out so far, the none slot included.
    std::size_t size() const { return size_.load(std::memory_order_acquire); }
    // A slot handed out before; read by the thread that made its key, or after that thread's work
    // is known to be done.
    KeySlot& operator[](std::size_t id) { return chunkOf(id)[id & kChunkMask]; }
    const KeySlot& operator[](std::size_t id) const { return chunkOf(id)[id & kChunkMask]; }

    // The id of a new slot holding `slot`, or none once the ids would pass `maxId`.
    KeyId add(const KeySlot& slot, std::uint32_t maxId) {
        std::uint32_t id = size_.load(std::memory_order_relaxed);
        do {
            if (id > maxId || id >= kChunkCount * kChunkSize) return kNone;
            // The chunk is there before the id is: every id below size() has its slot.
            if (chunkOf(id) == nullptr) makeChunk(id >> kChunkBits);
        } while (!size_.compare_exchange_weak(id, id + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
        chunkOf(id)[id & kChunkMask] = slot;
        return id;
    }

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
    static constexpr std::size_t kChunkMask = kChunkSize - 1;
    // Room for every id a handle can carry (28 bits).
    static constexpr std::size_t kChunkCount = (std::size_t{1} << 28) / kChunkSize;

    KeySlot* chunkOf(std::size_t id) const { return chunks_[id >> kChunkBits].load(std::memory_order_acquire); }

    void makeChunk(std::size_t c) {
        const std::lock_guard<std::mutex> lock(grow_);
        if (chunks_[c].load(std::memory_order_acquire) == nullptr)
            chunks_[c].store(new KeySlot[kChunkSize], std::memory_order_release);
    }

    std::unique_ptr<std::atomic<KeySlot*>[]> chunks_;
    std::atomic<std::uint32_t> size_{0};
    std::mutex grow_;
};

}  // namespace standin
