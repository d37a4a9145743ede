// Tasks made on several threads and used in their order: every task made once and before its use,
// the uses in order, never more made ahead than there are buffers for, and a failure or a stop
// anywhere ends it all with every thread joined.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "standin/parallel_tasks.h"

namespace {

struct Shape {
    std::size_t count;
    std::size_t workers;
    std::size_t ahead;
};

// What the uses and makes saw; checked after runInOrder returns.
class Record {
public:
    explicit Record(const Shape& shape)
        : shape_(shape), made_(shape.count), slots_(std::max<std::size_t>(1, shape.ahead)) {
        for (auto& slot : slots_)
            slot = kFree;
    }

    void make(std::size_t task, std::size_t worker) {
        if (worker >= shape_.workers) workerOutOfRange_ = true;
        // The buffer of the task is held by no other task being made or waiting to be used.
        long expected = kFree;
        if (!slots_[task % slots_.size()].compare_exchange_strong(expected, static_cast<long>(task)))
            slotShared_ = true;
        // Later tasks are sometimes done first.
        std::this_thread::sleep_for(std::chrono::microseconds((task * 7919) % 5 * 40));
        ++made_[task];
    }

    bool use(std::size_t task) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (made_[task] != 1) usedUnmade_ = true;
        long expected = static_cast<long>(task);
        if (!slots_[task % slots_.size()].compare_exchange_strong(expected, kFree)) slotShared_ = true;
        used_.push_back(task);
        return true;
    }

    std::vector<std::size_t> used() const { return used_; }
    std::size_t madeOnce() const {
        std::size_t n = 0;
        for (const auto& m : made_)
            n += m == 1 ? 1 : 0;
        return n;
    }
    bool madeTwice() const {
        for (const auto& m : made_)
            if (m > 1) return true;
        return false;
    }
    bool slotShared() const { return slotShared_; }
    bool usedUnmade() const { return usedUnmade_; }
    bool workerOutOfRange() const { return workerOutOfRange_; }

private:
    static constexpr long kFree = -1;
    Shape shape_;
    std::vector<std::atomic<int>> made_;
    std::vector<std::atomic<long>> slots_;
    std::mutex mutex_;
    std::vector<std::size_t> used_;
    std::atomic<bool> slotShared_{false};
    std::atomic<bool> usedUnmade_{false};
    std::atomic<bool> workerOutOfRange_{false};
};

std::vector<std::size_t> upTo(std::size_t n) {
    std::vector<std::size_t> tasks;
    for (std::size_t t = 0; t < n; ++t)
        tasks.push_back(t);
    return tasks;
}

TEST(TasksInOrder, EachIsMadeOnceAndUsedInOrderWithinItsBuffers) {
    const Shape shapes[] = {
        {0, 4, 8},  // nothing to do
        {1, 1, 1},  // one task on this thread
        {5, 1, 2},  // no thread started: this one makes them all
        {100, 4, 1},  // one buffer: made and used one at a time
        {100, 4, 3},  // fewer buffers than threads
        {257, 8, 16},  // many rounds of the buffers
        {50, 16, 4},  // threads that mostly wait for room
        {3, 8, 16},  // more threads and buffers than tasks
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.count) + " tasks, " + std::to_string(shape.workers) + " workers, " +
                     std::to_string(shape.ahead) + " ahead");
        Record record(shape);
        standin::runInOrder(
            shape.count, shape.workers, shape.ahead, [&](std::size_t t, std::size_t w) { record.make(t, w); },
            [&](std::size_t t) { return record.use(t); });
        EXPECT_EQ(record.used(), upTo(shape.count));
        EXPECT_EQ(record.madeOnce(), shape.count);
        EXPECT_FALSE(record.slotShared());
        EXPECT_FALSE(record.usedUnmade());
        EXPECT_FALSE(record.workerOutOfRange());
    }
}

TEST(TasksInOrder, WithOneWorkerThisThreadMakesEveryTask) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::size_t> order;
    bool elsewhere = false;
    standin::runInOrder(
        6, 1, 3,
        [&](std::size_t t, std::size_t worker) {
            elsewhere = elsewhere || worker != 0 || std::this_thread::get_id() != self;
            order.push_back(t);
        },
        [&](std::size_t t) {
            order.push_back(100 + t);
            return true;
        });
    EXPECT_FALSE(elsewhere);
    // Each made as it is needed: the next one to use first.
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 100, 1, 101, 2, 102, 3, 103, 4, 104, 5, 105}));
}

// A make that throws, a use that throws and a use that says stop, each at task 40 of 200: what
// comes out, and that nothing is used from there on.
TEST(TasksInOrder, AFailureOrAStopEndsTheUses) {
    enum class At { Make, Use, Stop };
    for (const At at : {At::Make, At::Use, At::Stop}) {
        SCOPED_TRACE(static_cast<int>(at));
        constexpr std::size_t kAt = 40;
        std::mutex mutex;
        std::vector<std::size_t> used;
        std::atomic<std::size_t> made{0};
        bool threw = false;
        try {
            standin::runInOrder(
                200, 6, 8,
                [&](std::size_t t, std::size_t) {
                    if (at == At::Make && t == kAt) throw std::runtime_error("make " + std::to_string(t));
                    ++made;
                },
                [&](std::size_t t) {
                    if (at == At::Use && t == kAt) throw std::runtime_error("use " + std::to_string(t));
                    const std::lock_guard<std::mutex> lock(mutex);
                    used.push_back(t);
                    return !(at == At::Stop && t == kAt);
                });
        } catch (const std::runtime_error& e) {
            threw = true;
            EXPECT_EQ(std::string(e.what()), at == At::Make ? "make 40" : "use 40");
        }
        EXPECT_EQ(threw, at != At::Stop);
        // No more made than fit ahead of the last use.
        EXPECT_LE(made.load(), kAt + 1 + 8);
        std::vector<std::size_t> expected = upTo(at == At::Stop ? kAt + 1 : kAt);
        if (at == At::Make) {
            // Those before the failed task may or may not have been used when it failed.
            ASSERT_LE(used.size(), kAt);
            expected.resize(used.size());
        }
        EXPECT_EQ(used, expected);
    }
}

}  // namespace
