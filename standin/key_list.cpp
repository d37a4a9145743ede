#include "standin/key_list.h"

#include <algorithm>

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

void KeyList::moveGap(std::size_t at) {
    if (gapSize_ == 0 || at == gapAt_) {
        gapAt_ = static_cast<std::uint32_t>(at);
        return;
    }
    KeyEntry* data = buffer_.data();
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
    if (gapSize_ == 0) {
        // Grown by doubling, the gap left at the end, where most keys come.
        const std::size_t count = size();
        std::vector<KeyEntry> grown(std::max<std::size_t>(4, count * 2));
        std::copy(buffer_.begin(), buffer_.end(), grown.begin());
        buffer_.swap(grown);
        gapAt_ = static_cast<std::uint32_t>(count);
        gapSize_ = static_cast<std::uint32_t>(buffer_.size() - count);
    }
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
    buffer_.clear();
    buffer_.shrink_to_fit();
    gapAt_ = 0;
    gapSize_ = 0;
}

void KeyList::reserve(std::size_t count) {
    if (count <= buffer_.size()) return;
    moveGap(size());
    buffer_.resize(count);
    gapSize_ = static_cast<std::uint32_t>(buffer_.size() - gapAt_);
}

}  // namespace standin
