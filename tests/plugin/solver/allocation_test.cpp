// An evaluation that aims, blends and solves the limb allocates nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "bound_rig.h"
#include "module/service_entries.h"
#include "solver/evaluate_motion.h"

namespace {

// Gates the count, so that allocations by GoogleTest and the set-up are left out.
bool counting = false;
int allocations = 0;

}  // namespace

// Replaces the global allocator for the whole program. A size of 0 is raised to 1 because
// malloc(0) may return null, which would be taken for exhaustion.
void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace qm::test {
namespace {

TEST(EvaluateMotionAllocation, BoundEvaluationsAllocateNothing) {
    BoundRig host;
    SolverInstance instance = host.boundInstance();
    const HostItem parent = host.addItem();
    host.setParent(host.root, parent);
    host.setParam(parent, HOST_PARAM_SCALING, 1, 1, 1);
    host.setWorldPosition(host.controller, 0.3, 1.2, 1.5);

    // The access records are built before counting starts, so only the evaluations are measured.
    const HostMotionAccess first = host.access(0.0);
    const HostMotionAccess second = host.access(1.0);
    counting = true;
    evaluateMotion(&instance, &first);  // creates the keys
    evaluateMotion(&instance, &second);
    evaluateMotion(&instance, &second);  // sets them again
    counting = false;

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(host.rotationWrites.size(), 3u);
    // Three evaluations write four keys each, two angles and two offsets: 3 * 4 = 12.
    EXPECT_EQ(host.keyWrites.size(), 12u);
}

}  // namespace
}  // namespace qm::test
