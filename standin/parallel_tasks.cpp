#include "standin/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace standin {

namespace {

// Starts work(1) .. work(workers - 1) on threads of their own; where the system starts no more,
// those started so far share the tasks with the calling thread, which is worker 0.
template <typename Work>
std::vector<std::thread> startWorkers(std::size_t workers, const Work& work) {
    std::vector<std::thread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            threads.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    return threads;
}

}  // namespace

std::size_t fileThreadsFor(std::size_t tasks) {
    const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({cores, kMaxFileThreads, fileThreadMemoryLimit(), tasks}));
}

void runTasks(std::size_t count, std::size_t workers, const std::function<void(std::size_t, std::size_t)>& run) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex firstErrorMutex;
    std::exception_ptr firstError;
    const auto work = [&](std::size_t worker) {
        for (std::size_t task = next++; task < count && !stopped; task = next++) {
            try {
                run(task, worker);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(firstErrorMutex);
                if (!firstError) firstError = std::current_exception();
                stopped = true;
            }
        }
    };
    std::vector<std::thread> threads = startWorkers(workers, work);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
    if (firstError) std::rethrow_exception(firstError);
}

void runInOrder(std::size_t count, std::size_t workers, std::size_t ahead,
                const std::function<void(std::size_t, std::size_t)>& make,
                const std::function<bool(std::size_t)>& use) {
    ahead = std::max<std::size_t>(1, ahead);
    std::mutex mutex;
    // The threads wait for room to begin a task, this one for the task it uses next: each is woken
    // only for what it waits for (waking all threads at every task cost this thread a sixth of its
    // time).
    std::condition_variable roomToBegin;
    std::condition_variable taskMade;
    std::size_t next = 0;  // the first task not yet begun
    std::size_t used = 0;
    bool stopped = false;
    std::exception_ptr firstError;
    std::vector<char> ready(ahead, 0);  // by task % ahead
    const auto stop = [&](std::exception_ptr error) {
        if (!firstError) firstError = error;
        stopped = true;
        roomToBegin.notify_all();
        taskMade.notify_all();
    };
    const auto canBegin = [&] { return !stopped && next < count && next < used + ahead; };
    // Begins the next task and makes it with the lock let go.
    const auto makeNext = [&](std::unique_lock<std::mutex>& lock, std::size_t worker) {
        const std::size_t task = next++;
        lock.unlock();
        std::exception_ptr error;
        try {
            make(task, worker);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error) {
            stop(error);
            return;
        }
        ready[task % ahead] = 1;
        if (task == used) taskMade.notify_one();
    };
    const auto work = [&](std::size_t worker) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            roomToBegin.wait(lock, [&] { return stopped || next >= count || canBegin(); });
            if (!canBegin()) return;
            makeNext(lock, worker);
        }
    };
    std::vector<std::thread> threads = startWorkers(workers, work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (used < count && !stopped) {
            if (!ready[used % ahead]) {
                if (canBegin())
                    makeNext(lock, 0);
                else
                    taskMade.wait(lock, [&] { return stopped || ready[used % ahead] || canBegin(); });
                continue;
            }
            ready[used % ahead] = 0;
            lock.unlock();
            bool goOn = false;
            std::exception_ptr error;
            try {
                goOn = use(used);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error || !goOn) {
                stop(error);
                break;
            }
            ++used;
            roomToBegin.notify_one();
        }
        // The threads that wait for room see that there is no more to begin.
        stop(nullptr);
    }
    for (std::thread& thread : threads)
        thread.join();
    if (firstError) std::rethrow_exception(firstError);
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace standin
