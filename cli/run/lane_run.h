// The times of a run evaluated on several threads: the host's independent groups of instances
// shared out among them, each group evaluated by one thread, its times in order.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "cli/run/evaluation_run.h"
#include "standin/host.h"

namespace qm_cli {

struct LaneRunWork {
    const std::vector<standin::Host::IndependentGroup>* groups = nullptr;
    std::vector<double> times;  // in the order they are evaluated
    std::size_t firstSampled = 0;  // the times before it (the pre-roll's) are evaluated only
    unsigned threads = 2;
    // A sample with room for every instance and tracked item, copied into each slot.
    TimeSample blank;
    // Fills the group's part of the slot, but not its time; called on a group's thread, with the
    // group just evaluated at the time.
    std::function<void(std::size_t group, double time, TimeSample& slot)> sampleGroup;
    // Takes the slots of a block's sampled times, in time order, on the calling thread.
    std::function<void(std::span<const TimeSample> slots)> handOver;
    // Told how many times are evaluated so far, on the calling thread.
    std::function<void(std::size_t done)> progress;
};

// Evaluates work.times with the groups shared out among work.threads threads: a block of times
// after another, each thread its groups over the block, while the calling thread hands the block
// before over; two blocks at most are held. Once the threads are done, the host's evaluation is
// that of the last time (Host::joinLanes). What handOver throws stops the threads and comes out
// here.
void runInLanes(standin::Host& host, const LaneRunWork& work);

}  // namespace qm_cli
