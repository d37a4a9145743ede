#include "standin/key_list.h"

#include <algorithm>
#include <utility>

namespace standin {

std::size_t KeyList::upperBound(double time) const {
    // Over the two sorted runs on either side of the gap.
    std::size_t low = 0, high = size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (time < (*this)[mid].time)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

std::size_t KeyList::find(double time) const {
    const std::size_t after = upperBound(time);
    return after > 0 && (*this)[after - 1].time == time ? after - 1 : size();
}

std::size_t KeyList::findId(KeyId id, bool ordered) const {
    const std::size_t count = size();
    if (!ordered) {
        for (std::size_t i = 0; i < count; ++i) {
            if ((*this)[i].id == id) return i;
        }
        return count;
    }
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if ((*this)[mid].id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return low < count && (*this)[low].id == id ? low : count;
}

KeyList::KeyList(KeyList&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      capacity_(std::exchange(other.capacity_, 0)),
      gapAt_(std::exchange(other.gapAt_, 0)),
      gapSize_(std::exchange(other.gapSize_, 0)) {}

KeyList& KeyList::operator=(KeyList&& other) noexcept {
    if (this == &other) return *this;
    buffer_ = std::move(other.buffer_);
    capacity_ = std::exchange(other.capacity_, 0);
    gapAt_ = std::exchange(other.gapAt_, 0);
    gapSize_ = std::exchange(other.gapSize_, 0);
    return *this;
}

void KeyList::regrow(std::size_t capacity) {
    // Only ever called with the gap at the end (or no keys), so the keys are the first size().
    const std::size_t count = size();
    std::unique_ptr<KeyEntry[], FreeSlots> grown(static_cast<KeyEntry*>(::operator new(capacity * sizeof(KeyEntry))));
    if (count > 0) std::copy(buffer_.get(), buffer_.get() + count, grown.get());
    buffer_ = std::move(grown);
    capacity_ = static_cast<std::uint32_t>(capacity);
    gapAt_ = static_cast<std::uint32_t>(count);
    gapSize_ = static_cast<std::uint32_t>(capacity - count);
}

void KeyList::moveGap(std::size_t at) {
    if (gapSize_ == 0 || at == gapAt_) {
        gapAt_ = static_cast<std::uint32_t>(at);
        return;
    }
    KeyEntry* data = buffer_.get();
    if (at < gapAt_) {
        // Keys at..gapAt_ move behind the gap.
        std::move_backward(data + at, data + gapAt_, data + gapAt_ + gapSize_);
    } else {
        // Keys that followed the gap, up to `at`, move in front of it.
        std::move(data + gapAt_ + gapSize_, data + at + gapSize_, data + gapAt_);
    }
    gapAt_ = static_cast<std::uint32_t>(at);
}

KeyEntry& KeyList::insert(std::size_t at) {
    // Grown by doubling, the gap left at the end, where most keys come. A full buffer has no gap,
    // so its keys are the first size().
    if (gapSize_ == 0) regrow(std::max<std::size_t>(4, size() * 2));
    moveGap(at);
    KeyEntry& entry = buffer_[gapAt_];
    entry = KeyEntry{};
    ++gapAt_;
    --gapSize_;
    return entry;
}

void KeyList::erase(std::size_t at) {
    moveGap(at + 1);
    --gapAt_;
    ++gapSize_;
}

void KeyList::clear() {
    buffer_.reset();
    capacity_ = 0;
    gapAt_ = 0;
    gapSize_ = 0;
}

void KeyList::reserve(std::size_t count) {
    if (count <= capacity_) return;
    moveGap(size());
    regrow(count);
}

}  // namespace standin
