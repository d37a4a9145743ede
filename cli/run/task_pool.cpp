/*
 * Runs numbered tasks of one batch on standing threads, joined by the calling thread once it
 * waits. One mutex guards the batch's counters: a worker takes the next number under it, runs the
 * task unlocked, and locks again to count itself out. A batch ends when no number is left and
 * nothing is running, and only then is the task released.
 */
#include "cli/run/task_pool.h"

#include <utility>

namespace qm_cli {

TaskPool::TaskPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        threads_.emplace_back(&TaskPool::work, this, t);
}

TaskPool::~TaskPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

TaskPool::Batch TaskPool::start(std::size_t count, Task task) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        task_ = std::move(task);
        count_ = count;
        next_ = 0;
        failure_ = nullptr;
    }
    started_.notify_all();
    return Batch(this);
}

void TaskPool::work(unsigned worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        started_.wait(lock, [&] { return stopping_ || next_ < count_; });
        if (stopping_) return;
        runTasks(lock, worker);
    }
}

void TaskPool::runTasks(std::unique_lock<std::mutex>& lock, unsigned worker) {
    while (next_ < count_) {
        const std::size_t task = next_++;
        ++running_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            // Called without the lock: task_ stays unchanged meanwhile, because finish clears it
            // only once running_ is back to 0.
            task_(task, worker);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --running_;
        if (failure) {
            if (!failure_) failure_ = failure;
            // Leaves no number to take, so the other workers stop after the task they are in.
            next_ = count_;
        }
    }
    if (running_ == 0) done_.notify_all();
}

void TaskPool::finish(bool dropRest) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (dropRest)
        next_ = count_;
    else
        runTasks(lock, workers() - 1);
    done_.wait(lock, [&] { return running_ == 0; });
    count_ = 0;
    next_ = 0;
    task_ = nullptr;
}

TaskPool::Batch::~Batch() {
    if (pool_) pool_->finish(true);
}

void TaskPool::Batch::wait() {
    // Clearing pool_ first keeps the destructor from finishing the batch a second time, also when
    // the failure is rethrown below.
    TaskPool* pool = std::exchange(pool_, nullptr);
    if (!pool) return;
    pool->finish(false);
    std::exception_ptr failure;
    {
        const std::lock_guard<std::mutex> lock(pool->mutex_);
        failure = std::exchange(pool->failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace qm_cli
