#include "standin/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace standin {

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
    std::vector<std::thread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            threads.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break;  // the threads started so far and this one share the tasks
        }
    }
    work(0);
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
