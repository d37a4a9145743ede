/*
 * Evaluates a run's times on several threads while the calling thread passes the finished samples
 * on in time order. shareOut gives each thread its groups, and each thread goes through the times
 * block by block in a host lane of its own. Two slot buffers take turns, and BlockHandOver keeps a
 * buffer from being filled while its samples are still being handed over. A failure on either side
 * stops the other, and the lanes are joined into the host only after a run without one.
 */
#include "cli/run/lane_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace qm_cli {

namespace {

// Times per block: enough that a thread keeps one rig's records in its caches over many frames,
// few enough that the samples held stay small.
constexpr std::size_t kBlockTimes = kRunBlockTimes;

// The groups of each thread: the largest first, each to the thread with the least work so far.
std::vector<std::vector<std::size_t>> shareOut(const std::vector<standin::Host::IndependentGroup>& groups,
                                               unsigned threads) {
    std::vector<std::size_t> bySize(groups.size());
    std::iota(bySize.begin(), bySize.end(), std::size_t{0});
    const auto weight = [&](std::size_t g) { return groups[g].instances.size() + groups[g].items.size(); };
    // Stable, so that groups of equal weight keep the host's order and the same groups are always
    // shared out the same way.
    std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) { return weight(a) > weight(b); });
    std::vector<std::vector<std::size_t>> shares(threads);
    std::vector<std::size_t> load(threads, 0);
    // Weights 5, 4, 3, 3 on two threads: 5 goes to the first, 4 and then 3 to the second (load 7),
    // and the last 3 to the first (load 8).
    for (const std::size_t g : bySize) {
        const auto least = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        shares[least].push_back(g);
        // A group without weight counts as 1, or a row of them would all land on the same thread.
        load[least] += std::max<std::size_t>(weight(g), 1);
    }
    // In the host's order within a thread, which changes nothing but reads more simply.
    for (std::vector<std::size_t>& share : shares)
        std::sort(share.begin(), share.end());
    return shares;
}

class BlockHandOver {
public:
    explicit BlockHandOver(std::size_t threads) : threads_(threads) {}

    // A thread may fill block b once block b - 2, whose slots it takes over, is handed over.
    bool waitToFill(std::size_t block) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Block 2 waits until handedOver_ is 1, that is, until block 0 is out. The 2 is added on
        // the left because block - 2 would wrap for the first two blocks.
        changed_.wait(lock, [&] { return stopped_ || block < 2 || handedOver_ + 2 > block; });
        return !stopped_;
    }
    void filled(std::size_t block) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Parity is enough to tell the counts apart, as block b + 2 cannot begin before b is
        // handed over and its count cleared.
        if (++filledBy_[block % 2] == threads_) changed_.notify_all();
    }
    bool waitFilled(std::size_t block) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || filledBy_[block % 2] == threads_; });
        return !stopped_;
    }
    void handedOver(std::size_t block) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the same lock that lets the next block into these slots, so its threads
        // count from zero.
        filledBy_[block % 2] = 0;
        handedOver_ = block + 1;
        changed_.notify_all();
    }
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Never taken back: from here on both waits return false, whichever block they are for.
        stopped_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t threads_;
    std::size_t filledBy_[2] = {0, 0};
    std::size_t handedOver_ = 0;  // blocks handed over so far
    bool stopped_ = false;
};

// The scene's changes made by several threads at once while it lives.
class ConcurrentChanges {
public:
    explicit ConcurrentChanges(standin::Scene& scene) : scene_(scene) { scene_.setConcurrentChanges(true); }
    ~ConcurrentChanges() { scene_.setConcurrentChanges(false); }
    // A copy's destructor would switch concurrent changes off while the first object still needs
    // them.
    ConcurrentChanges(const ConcurrentChanges&) = delete;
    ConcurrentChanges& operator=(const ConcurrentChanges&) = delete;

private:
    standin::Scene& scene_;
};

}  // namespace

void runInLanes(standin::Host& host, const LaneRunWork& work) {
    const std::vector<standin::Host::IndependentGroup>& groups = *work.groups;
    const std::size_t total = work.times.size();
    // Rounded up: 70 times make three blocks of 32, 32 and 6.
    const std::size_t blocks = (total + kBlockTimes - 1) / kBlockTimes;
    const std::vector<std::vector<std::size_t>> shares = shareOut(groups, work.threads);
    std::vector<standin::Host::Lane> lanes;
    for (unsigned t = 0; t < work.threads; ++t)
        lanes.emplace_back(host);
    std::vector<TimeSample> slots[2];
    for (std::vector<TimeSample>& buffer : slots)
        buffer.assign(std::min(total, kBlockTimes), work.blank);

    BlockHandOver handOver(work.threads);
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto fill = [&](unsigned t) {
        try {
            standin::Host::Lane& lane = lanes[t];
            const standin::Host::Lane::Entered entered(lane);
            for (std::size_t b = 0; b < blocks; ++b) {
                if (!handOver.waitToFill(b)) return;
                const std::size_t first = b * kBlockTimes;
                const std::size_t end = std::min(total, first + kBlockTimes);
                // A group goes through the whole block before the next one starts. Each still
                // meets its times in order, and the groups do not depend on one another.
                for (const std::size_t g : shares[t]) {
                    for (std::size_t i = first; i < end; ++i) {
                        const double time = work.times[i];
                        lane.evaluate(groups[g].instances, time);
                        if (i < work.firstSampled) continue;
                        // The slot's time is the calling thread's to write: every group's thread fills
                        // the same slot.
                        work.sampleGroup(g, time, slots[b % 2][i - first]);
                    }
                }
                handOver.filled(b);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
            // Without this the calling thread would wait forever for a block that this thread will
            // not finish.
            handOver.stop();
        }
    };
    std::optional<ConcurrentChanges> concurrent(host.scene());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < work.threads; ++t)
        threads.emplace_back(fill, t);
    try {
        for (std::size_t b = 0; b < blocks; ++b) {
            if (!handOver.waitFilled(b)) break;
            const std::size_t first = b * kBlockTimes;
            const std::size_t end = std::min(total, first + kBlockTimes);
            // With firstSampled at 40, block 0 hands nothing over, and block 1 (times 32 to 63, if
            // full) hands over 24 slots starting at its slot 8.
            const std::size_t from = std::max(first, work.firstSampled);
            for (std::size_t i = from; i < end; ++i)
                slots[b % 2][i - first].time = work.times[i];
            if (from < end) work.handOver(std::span<const TimeSample>(slots[b % 2]).subspan(from - first, end - from));
            work.progress(end);
            // Last for the block: from here the threads may overwrite these slots, so the receiver
            // must be done with them.
            handOver.handedOver(b);
        }
    } catch (...) {
        // Stopping comes before joining, since a thread may be waiting for a hand-over that will
        // not come. The joins are needed because destroying a running std::thread ends the
        // program.
        handOver.stop();
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();
    concurrent.reset();
    // Read without the mutex, as the threads that write it have ended.
    if (failure) std::rethrow_exception(failure);
    host.joinLanes(lanes);
}

}  // namespace qm_cli
