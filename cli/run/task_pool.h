// Threads that share out the tasks of one batch at a time, for work cut into independent pieces
// (the text of a block of samples), with the calling thread free to do something else meanwhile
// and helping once it waits. The threads stay from one batch to the next: a long run has a batch
// for every block of times, too many to start threads for each (as standin::runTasks does).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm_cli {

class TaskPool {
public:
    // A task of a batch: its number, and the worker that runs it (0 .. workers() - 1, the calling
    // thread the last), so that a worker's own scratch can be kept apart from the others'.
    using Task = std::function<void(std::size_t task, unsigned worker)>;

    // With threads 0 every task runs on the calling thread, in wait().
    explicit TaskPool(unsigned threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    unsigned workers() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // A batch under way. Until it is waited for, what its tasks read must stay; when it goes
    // without wait() (an exception on the calling thread), the tasks not yet begun are dropped
    // and those running finished, so that nothing reads on.
    class Batch {
    public:
        Batch(Batch&& other) noexcept : pool_(other.pool_) { other.pool_ = nullptr; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        Batch& operator=(Batch&&) = delete;
        ~Batch();
        // Runs what is left of the batch on the calling thread, and returns once every task is
        // done; what a task threw comes out here (the first, the rest of the batch dropped).
        void wait();

    private:
        friend class TaskPool;
        explicit Batch(TaskPool* pool) : pool_(pool) {}
        TaskPool* pool_;
    };

    // Starts tasks 0 .. count - 1 on the pool's threads; one batch at a time. The task is kept
    // until the batch is done.
    [[nodiscard]] Batch start(std::size_t count, Task task);

private:
    void work(unsigned worker);
    // Takes and runs tasks of the batch until none is left; the lock is held between them.
    void runTasks(std::unique_lock<std::mutex>& lock, unsigned worker);
    void finish(bool dropRest);

    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    Task task_;
    std::size_t count_ = 0;
    std::size_t next_ = 0;  // the next task to take
    std::size_t running_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
};

}  // namespace qm_cli
