// Independent tasks shared out over threads, for reading and writing large scene files.
#pragma once

#include <cstddef>
#include <functional>

namespace standin {

// The threads a file's reading or writing uses at most: past this the disk or the serial part of
// the work sets the pace.
inline constexpr std::size_t kMaxFileThreads = 8;

// The threads worth starting for `tasks` tasks: one per core up to kMaxFileThreads and to what
// the memory allows (fileThreadMemoryLimit), and one at least.
std::size_t fileThreadsFor(std::size_t tasks);
// The threads whose buffers the memory of this process has room for (scene_file_limit.cpp).
std::size_t fileThreadMemoryLimit();

// Runs run(task, worker) for every task in 0..count-1 on `workers` threads (this one among them),
// each worker taking the next task not yet taken; `worker` (0..workers-1) names the thread, for
// state of its own. The first exception a task throws stops the taking of tasks and is thrown
// here once all threads are done. Where no thread can be started, this one runs every task.
void runTasks(std::size_t count, std::size_t workers, const std::function<void(std::size_t, std::size_t)>& run);

// Makes the tasks 0..count-1 on `workers` threads and uses them on this thread in their order:
// use(task) once make(task, worker) is done, while the threads go on making the tasks after it.
// At most `ahead` tasks are made and not yet used at once, so task % ahead names a buffer that
// no other task being made or used holds. This thread, worker 0, makes a task itself while the
// next one to use is not ready (and makes them all where no thread can be started). A use that
// returns false stops it: no task is used after it. The first exception of a make or a use stops
// the making and is thrown here once all threads are done.
void runInOrder(std::size_t count, std::size_t workers, std::size_t ahead,
                const std::function<void(std::size_t, std::size_t)>& make, const std::function<bool(std::size_t)>& use);

// Gives the memory that the threads' heaps hold free back to the system. The C library keeps a
// heap for each thread that allocated, and memory freed there (a large file's parsed key lists,
// once they are in the scene) serves no later allocation of this thread: without this it stays
// in the process's resident memory beside the scene's growth.
void returnFreedMemory();

}  // namespace standin
