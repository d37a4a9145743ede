// Where each key id points (its envelope and time), for the whole scene. Threads evaluating
// independent rigs add keys at the same time, so the table grows without moving what it holds:
// slots live in chunks that are never reallocated, each thread takes its ids from a block of its
// own (one atomic step per block, so that the threads do not queue for every key), and a slot is
// read without a lock. One thread alone gets the ids one after another.
#pragma once

#include <algorithm>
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

// The ids a thread has taken for itself, next..end, in the table of that generation.
struct KeySlotBlock {
    std::uint64_t table = 0;
    std::uint32_t next = 0;
    std::uint32_t end = 0;
};
inline thread_local KeySlotBlock t_keySlotBlock;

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

    // Ids handed out so far or taken for a thread's block, the none slot included.
    std::size_t size() const { return size_.load(std::memory_order_acquire); }
    // A slot handed out before; read by the thread that made its key, or after that thread's work
    // is known to be done.
    KeySlot& operator[](std::size_t id) { return chunkOf(id)[id & kChunkMask]; }
    const KeySlot& operator[](std::size_t id) const { return chunkOf(id)[id & kChunkMask]; }

    // The id of a new slot holding `slot`, or none once the ids would pass `maxId`.
    KeyId add(const KeySlot& slot, std::uint32_t maxId) {
        Block& block = t_keySlotBlock;
        if (block.table != generation_ || block.next == block.end) {
            if (!reserve(block)) return kNone;
        }
        const std::uint32_t id = block.next;
        if (id > maxId) return kNone;
        ++block.next;
        chunkOf(id)[id & kChunkMask] = slot;
        return id;
    }

private:
    using Block = KeySlotBlock;
    static constexpr std::uint32_t kBlockIds = 256;
    // Tables are told apart by a number no other table ever had, not by their address, which a
    // later table may have.
    static std::uint64_t newGeneration() {
        static std::atomic<std::uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    bool reserve(Block& block) {
        std::uint32_t first = size_.load(std::memory_order_relaxed);
        std::uint32_t end = 0;
        do {
            if (first >= kChunkCount * kChunkSize) return false;
            end = static_cast<std::uint32_t>(std::min<std::size_t>(first + kBlockIds, kChunkCount * kChunkSize));
            // The chunks are there before the ids are: every id below size() has its slot.
            for (std::uint32_t c = first >> kChunkBits; c <= (end - 1) >> kChunkBits; ++c)
                if (chunks_[c].load(std::memory_order_acquire) == nullptr) makeChunk(c);
        } while (!size_.compare_exchange_weak(first, end, std::memory_order_acq_rel, std::memory_order_relaxed));
        block = {generation_, first, end};
        return true;
    }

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

    const std::uint64_t generation_ = newGeneration();
    std::unique_ptr<std::atomic<KeySlot*>[]> chunks_;
    std::atomic<std::uint32_t> size_{0};
    std::mutex grow_;
};

}  // namespace standin
