// A handler whose entries fail or misbehave: the host keeps data, reports save failures, bounds
// what it reads, refuses times that are not finite and goes on when instances go mid-evaluation.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "standin/windows_headers.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <type_traits>

#include "fake_handler.h"
#include "host/motion_handler.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/host_impl.h"

namespace {

using standin::InstanceId;
using standin::ItemKind;

// What the rough handler does; reset by each test.
struct Behaviour {
    // Makes load return its error before it reads anything, so the instance keeps the value 0.
    bool failLoad = false;
    bool failSave = false;
    const HostItem* usedList = nullptr;
    // The host that evaluate removes things from. SetUp points it at the fixture's host; a test
    // that runs a host of its own must point it there instead.
    standin::Host* host = nullptr;
    InstanceId removeOnEvaluate = 0;  // removed by the first instance that evaluates
    standin::ItemId removeItemOnEvaluate = 0;  // removed with it, after the instance
    bool askOrderOnEvaluate = false;  // and then the host's order of instances asked for
    // One entry for each call of evaluate, so an empty list shows that no handler ran.
    std::vector<std::int32_t> frames;
    std::vector<double> readZ;  // position z each evaluation read
} behaviour;

// The instance data is one float. load takes only that one, so the text stored after it in kScene
// is never read by the handler.
struct Rough {
    float value = 0.0f;
};

HostInstance HOST_CALL create(void*, HostItem, HostError*) { return new Rough; }
void HOST_CALL destroy(HostInstance instance) { delete static_cast<Rough*>(instance); }
// A returned text reports a failure and null reports success; save follows the same rule.
HostError HOST_CALL load(HostInstance instance, const HostLoadState* state) {
    if (behaviour.failLoad) return "cannot read that";
    state->readFloats(state->data, &static_cast<Rough*>(instance)->value, 1);
    return nullptr;
}
HostError HOST_CALL save(HostInstance instance, const HostSaveState* state) {
    if (behaviour.failSave) return "disk of the mind is full";
    state->writeFloats(state->data, &static_cast<Rough*>(instance)->value, 1);
    return nullptr;
}
const char* HOST_CALL describe(HostInstance) { return "rough"; }
const HostItem* HOST_CALL useItems(HostInstance) { return behaviour.usedList; }
void HOST_CALL changeID(HostInstance, const HostItem*) {}
// Adds 1 to the position z it reads, so several handlers on one item form a chain: the first reads
// 0 and writes 1, the next reads 1 and writes 2. The values read therefore tell which handlers ran
// and in what order.
void HOST_CALL evaluate(HostInstance, const HostMotionAccess* access) {
    behaviour.frames.push_back(access->frame);
    double position[3] = {};
    access->read(access->data, HOST_PARAM_POSITION, access->time, position);
    behaviour.readZ.push_back(position[2]);
    if (behaviour.removeOnEvaluate != 0) {
        // The id is copied and cleared before the removal, so the instances that evaluate
        // afterwards remove nothing more.
        const InstanceId gone = behaviour.removeOnEvaluate;
        behaviour.removeOnEvaluate = 0;
        behaviour.host->removeInstance(gone);
        if (behaviour.removeItemOnEvaluate != 0) behaviour.host->scene().removeItem(behaviour.removeItemOnEvaluate);
        // The answer is dropped; the call is made only so that the host is asked for its order
        // while an evaluation is still running over it.
        if (behaviour.askOrderOnEvaluate) behaviour.host->instances();
    }
    // The write comes after the removals, so the access record is used again once the host's
    // instances and items have changed.
    position[2] += 1.0;
    access->write(access->data, HOST_PARAM_POSITION, position);
}
std::uint32_t HOST_CALL flags(HostInstance) { return 0; }

int HOST_CALL activate(std::int32_t version, HostGlobalFunc, void* local, void*) {
    if (version != HOST_ACTIVATE_VERSION) return 1;
    // No copy entry: the record keeps what the host gave it.
    fake::setHandlerEntries(local,
                            {create, destroy, nullptr, load, save, describe, useItems, changeID, evaluate, flags});
    return 0;
}

// 0.25 has an exact float value, so it passes through the handler's float unchanged and can be
// looked for as text in a saved scene.
const std::string kScene = R"({"format": "quellomark-scene", "version": 1, "items": [
    {"kind": "object", "name": "A", "handlers": [
        {"class": "ItemMotionHandler", "server": "Rough", "data": [{"float": 0.25}, {"text": "kept"}]}]}]})";

class StandinHandlerMisbehaviourTest : public testing::Test {
protected:
    void SetUp() override {
        // The behaviour is a global shared by the tests, so without this reset the flags and
        // recorded values of one test would reach the next.
        behaviour = Behaviour{};
        behaviour.host = &host;
        host.registerServer(HOST_MOTION_HANDLER_CLASS, "Rough", activate);
    }
    standin::Host host;
};

TEST_F(StandinHandlerMisbehaviourTest, FailedLoadKeepsTheDataStoredAndSavesItBack) {
    std::string error;
    standin::Host reference;  // no server: the data is kept as read
    ASSERT_TRUE(reference.loadSceneText(kScene, error)) << error;
    // Set before the scene is loaded, because the handler's load entry runs as part of that.
    behaviour.failLoad = true;
    ASSERT_TRUE(host.loadSceneText(kScene, error)) << error;
    ASSERT_EQ(host.loadWarnings().size(), 1u);
    EXPECT_NE(host.loadWarnings()[0].find("load: cannot read that; its data is kept"), std::string::npos)
        << host.loadWarnings()[0];
    const auto ids = host.instances();
    ASSERT_EQ(ids.size(), 1u);
    standin::InstanceInfo info;
    ASSERT_TRUE(host.instanceInfo(ids[0], info));
    EXPECT_FALSE(info.live);
    EXPECT_EQ(info.instance, nullptr);
    // The reference host has no such server and keeps the data as read. Equal texts show that the
    // failed load lost nothing, not even the text value the handler does not know.
    EXPECT_EQ(host.saveSceneText(), reference.saveSceneText());
}

TEST_F(StandinHandlerMisbehaviourTest, FailedSaveIsReportedAndWritesNothing) {
    std::string error;
    ASSERT_TRUE(host.loadSceneText(kScene, error)) << error;
    ASSERT_TRUE(host.loadWarnings().empty());
    // Set only after a load without warnings, so the data belongs to a live instance and saving
    // has to go through its save entry.
    behaviour.failSave = true;
    // A marker value: a failed save must leave the caller's text as it was, not empty or half
    // written.
    std::string text = "untouched";
    EXPECT_FALSE(host.saveSceneText(text, error));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(error, "\"A\": Rough save: disk of the mind is full");
    EXPECT_EQ(host.saveSceneText(), "");
    const std::string path = testing::TempDir() + "standin_failed_save.json";
    // A file left by an earlier run would make the check below fail, as it expects that the failed
    // save created none.
    std::remove(path.c_str());
    error.clear();
    EXPECT_FALSE(host.saveSceneFile(path, error));
    EXPECT_EQ(error, path + ": \"A\": Rough save: disk of the mind is full");
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_TRUE(host.loadWarnings().empty());
    // The failure must not stick: once save works again, the same host writes the value it loaded.
    behaviour.failSave = false;
    EXPECT_TRUE(host.saveSceneText(text, error)) << error;
    EXPECT_NE(text.find("0.25"), std::string::npos);
}

// Memory of `bytes` whose end touches a page that may not be read, so a read past the end faults.
class GuardedBlock {
public:
    explicit GuardedBlock(std::size_t bytes) {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        // Rounded up to whole pages; one more page is added to the size to serve as the guard.
        const std::size_t pages = (bytes + page_ - 1) / page_;
        size_ = (pages + 1) * page_;
#if defined(_WIN32)
        void* mapped = VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (mapped == nullptr) return;
        DWORD old = 0;
        if (!VirtualProtect(static_cast<char*>(mapped) + pages * page_, page_, PAGE_NOACCESS, &old)) return;
#else
        void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        if (mprotect(static_cast<char*>(mapped) + pages * page_, page_, PROT_NONE) != 0) return;
#endif
        base_ = mapped;
        // The block is pushed against the guard page, not placed at the start of the mapping. With
        // pages of 4096 bytes, a block of 100 takes one page plus the guard, 8192 in all, and
        // starts at 3996, so its byte 100 would be the first of the guard page.
        start_ = static_cast<char*>(mapped) + pages * page_ - bytes;
    }
    ~GuardedBlock() {
        if (base_ == nullptr) return;
#if defined(_WIN32)
        // MEM_RELEASE requires a size of 0 and frees the whole reservation, whereas munmap needs
        // the mapped length.
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, size_);
#endif
    }
    // A copy would release the same mapping a second time.
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    // Null when the memory could not be set up, so check it before use.
    void* start() const { return start_; }

private:
    void* base_ = nullptr;
    void* start_ = nullptr;
    std::size_t page_ = 0;
    std::size_t size_ = 0;
};

TEST_F(StandinHandlerMisbehaviourTest, UsedItemsStopsAtTheBoundWithoutReadingPastIt) {
    // 4096 entries and no none, right before a page that may not be read.
    GuardedBlock block(4096 * sizeof(HostItem));
    ASSERT_NE(block.start(), nullptr);
    auto* list = static_cast<HostItem*>(block.start());
    const auto item = host.scene().createItem(ItemKind::Object, "A");
    for (std::size_t i = 0; i < 4096; ++i)
        list[i] = standin::toHostItem(item);
    behaviour.usedList = list;
    std::string error;
    const InstanceId id = host.applyHandler(item, "Rough", error);
    ASSERT_NE(id, 0u) << error;
    // Exactly the bound: reading one entry more would touch the guard page and end the test with a
    // fault.
    EXPECT_EQ(host.usedItems(id).size(), 4096u);
}

TEST_F(StandinHandlerMisbehaviourTest, TimesThatAreNotFiniteAreRefused) {
    const auto item = host.scene().createItem(ItemKind::Object, "A");
    std::string error;
    ASSERT_NE(host.applyHandler(item, "Rough", error), 0u) << error;
    // A finite time first, to leave a state that the refused times must not disturb: time 0.5 and
    // z 1, the default 0 plus the handler's 1.
    host.evaluate(0.5);
    for (const double t :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        behaviour.frames.clear();
        host.evaluate(t);
        EXPECT_TRUE(behaviour.frames.empty()) << t;
        EXPECT_TRUE(host.hasEvaluation()) << t;
        EXPECT_EQ(host.evaluationTime(), 0.5) << t;
        EXPECT_EQ(host.worldPosition(item, 0.5)[2], 1.0) << t;
    }
}

struct FrameCase {
    double time;
    double fps;
    std::int32_t frame;
};

TEST_F(StandinHandlerMisbehaviourTest, FrameIsTheNearestWithHalvesRoundedUp) {
    const auto item = host.scene().createItem(ItemKind::Object, "A");
    std::string error;
    ASSERT_NE(host.applyHandler(item, "Rough", error), 0u) << error;
    // The expected frame is the floor of time * fps + 0.5: -0.75 at 2 gives -1.5, then -1, while
    // -0.3 gives -0.6, also -1. Products beyond the 32-bit range end at its limits, even in the
    // last case, where the product overflows to infinity.
    const std::vector<FrameCase> cases = {
        {1.0, 30.0, 30},
        {0.75, 2.0, 2},
        {-0.75, 2.0, -1},
        {1.25, 2.0, 3},
        {-1.25, 2.0, -2},
        {-0.2, 2.0, 0},
        {-0.3, 2.0, -1},
        {1e300, 30.0, std::numeric_limits<std::int32_t>::max()},
        {-1e300, 30.0, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<double>::max(), 10000.0, std::numeric_limits<std::int32_t>::max()},
    };
    for (const FrameCase& c : cases) {
        ASSERT_TRUE(host.scene().setFps(c.fps));
        behaviour.frames.clear();
        host.evaluate(c.time);
        ASSERT_EQ(behaviour.frames.size(), 1u) << c.time;
        EXPECT_EQ(behaviour.frames[0], c.frame) << c.time << " at " << c.fps;
    }
}

TEST_F(StandinHandlerMisbehaviourTest, RemovingALaterInstanceSkipsOnlyThatOne) {
    const auto item = host.scene().createItem(ItemKind::Object, "A");
    const auto child = host.scene().createItem(ItemKind::Object, "B", item);
    std::string error;
    const InstanceId first = host.applyHandler(item, "Rough", error);
    const InstanceId second = host.applyHandler(item, "Rough", error);
    const InstanceId third = host.applyHandler(item, "Rough", error);
    const InstanceId onChild = host.applyHandler(child, "Rough", error);
    ASSERT_TRUE(first && second && third && onChild) << error;
    behaviour.removeOnEvaluate = second;
    host.evaluate(0.0);
    // The first wrote z 1 and the third reads it; the child's handler runs once.
    EXPECT_EQ(behaviour.readZ, (std::vector<double>{0.0, 1.0, 0.0}));
    EXPECT_EQ(host.instances(), (std::vector<InstanceId>{first, third, onChild}));
}

// The host looks ahead along its order while handlers run; what a handler removes (the records
// of an instance and of an item further on), and an order made anew meanwhile (shorter than the
// one running), must not be read for the entries to come.
TEST_F(StandinHandlerMisbehaviourTest, RemovingLaterItemsWhileTheOrderRunsSkipsOnlyThose) {
    for (const bool askOrder : {false, true}) {
        SCOPED_TRACE(askOrder ? "the order asked for after the removals" : "the order kept");
        standin::Host run;
        run.registerServer(HOST_MOTION_HANDLER_CLASS, "Rough", activate);
        // SetUp runs once per test, not per pass, so the recorded values are cleared here and the
        // host pointer is moved to this pass's host.
        behaviour = Behaviour{};
        behaviour.host = &run;
        std::vector<standin::ItemId> items;
        std::vector<InstanceId> instances;
        std::string error;
        for (int i = 0; i < 7; ++i) {
            items.push_back(run.scene().createItem(ItemKind::Object, "A" + std::to_string(i)));
            // Item i goes from z 2i to 2i + 1 over one second, so at 0.5 it reads 2i + 0.5. Each
            // value belongs to one item: without items 1 and 4, the values 2.5 and 8.5 are
            // missing.
            run.scene().setParam(items.back(), standin::Param::Position, {0.0, 0.0, 2.0 * i}, 0.0);
            run.scene().setParam(items.back(), standin::Param::Position, {0.0, 0.0, 2.0 * i + 1.0}, 1.0);
            instances.push_back(run.applyHandler(items.back(), "Rough", error));
            ASSERT_NE(instances.back(), 0u) << error;
        }
        behaviour.removeOnEvaluate = instances[1];
        behaviour.removeItemOnEvaluate = items[4];
        behaviour.askOrderOnEvaluate = askOrder;
        run.evaluate(0.5);
        // Each remaining item read its own keyed position, halfway between its two keys.
        const std::vector<double> remaining{0.5, 4.5, 6.5, 10.5, 12.5};
        EXPECT_EQ(behaviour.readZ, remaining);
        // Instance 4 was not removed by itself; it is gone because its item is.
        EXPECT_EQ(run.instances(),
                  (std::vector<InstanceId>{instances[0], instances[2], instances[3], instances[5], instances[6]}));
        // And the next evaluation, on the order made anew, runs the same five.
        behaviour.readZ.clear();
        run.evaluate(0.5);
        // The same values again: the z written by the first run does not add to what the second
        // reads, and the cleared id means nothing more is removed.
        EXPECT_EQ(behaviour.readZ, remaining);
    }
}

}  // namespace
