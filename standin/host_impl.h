// The inside of Host, shared by the host's own source files and its service tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "standin/host.h"
#include "standin/item_table.h"
#include "standin/plugin_loader.h"
#include "standin/scene.h"
#include "standin/speed/evaluation_hints.h"
#include "standin/speed/huge_page_allocator.h"
#include "standin/speed/item_memo.h"
#include "standin/speed/steady_locals.h"

namespace standin {

// The records a handler server's activation fills; host-owned and never moved.
struct HandlerRecords {
    HostInstanceFuncs inst{};
    HostItemFuncs item{};
    HostMotionHandler handler{};
};

struct ServerEntry {
    std::string className;
    std::string name;
    const PluginFile* file = nullptr;  // the file that offers it, or none
    HostActivateFunc activate = nullptr;  // for servers registered without a file
    void* serverData = nullptr;
};

struct InstanceRec {
    InstanceId id = 0;
    ItemId item = kNone;
    std::string className;
    std::string serverName;
    HandlerRecords* records = nullptr;  // none while the instance is only stored
    HostInstance instance = nullptr;
    DataStream stored;  // the data of a stored instance
    std::optional<DataStream> loadedOutline;  // the data its load was given, envelopes without keys
    std::unique_ptr<HostInterface> interface;
};

// Enough for the items one rig's queries ask for (a deep chain, its bones and its controller),
// given their ids are mostly close together.
inline constexpr std::size_t kMemoSlots = 64;

// What one evaluation wrote, per item, and the caches of the queries about it. The host has its
// own; each Host::Lane has another, so that threads evaluating independent rigs share none, whose
// tables grow with the items the lane touches, not with the scene.
struct EvaluationState {
    // What the handlers wrote for evalTime, per item. An item's entry counts when its stamp is
    // evaluatedRun; the table only grows, so a warm evaluation allocates nothing.
    struct Written {
        std::uint64_t stamp = 0;
        ItemMotion motion;
    };
    bool evaluated = false;
    double evalTime = 0.0;
    ItemTable<Written, HugePageAllocator<Written>> written;
    std::uint64_t evaluatedRun = 1;
    std::uint64_t evalVersion = 0;

    // World matrices, and the motions they were built from, computed since the scene, the time
    // or the evaluation last changed. An entry counts when it was kept under `stamp`.
    ItemMemo<Matrix4, kMemoSlots> worlds;
    ItemMemo<ItemMotion, kMemoSlots> motions;  // what motion() gave, for the parameter queries
    std::uint64_t stamp = 1;  // 64 bits: it never wraps, so an entry never computed never looks cached
    double cacheTime = 0.0;
    std::uint64_t cacheRevision = 0;
    std::uint64_t cacheEvalVersion = 0;
    std::vector<ItemId> worldChain;  // world()'s walk up the hierarchy, kept between calls
    SteadyLocals steadyLocals;  // the local matrices of items without keys or drivers

    ServiceCallCounts counts;
    std::vector<HostItem> selectionList;  // the interface service's answer

    // A lane's changes through the envelope service. Its caches follow these instead of the
    // scene's revision, which the other lanes' keys move as well: nothing another lane changes
    // reaches the items of this one.
    bool lane = false;
    std::uint64_t laneChanges = 0;

    EvaluationState() = default;
    // A lane's: its tables hold pages of the items it touches (standin/item_table.h).
    struct ForLane {};
    explicit EvaluationState(ForLane) : lane(true) {
        written.usePages();
        steadyLocals.usePages();
    }
};

// The cache stamps never wrap, so an entry never computed never looks cached.
static_assert(std::is_same_v<decltype(EvaluationState::stamp), std::uint64_t>);

// The lane the calling thread evaluates in, if any (Host::Lane::Entered).
struct LaneBinding {
    Host::Impl* host = nullptr;
    EvaluationState* state = nullptr;
};
inline thread_local LaneBinding t_lane;

struct Host::Impl {
    Host* self = nullptr;
    Scene scene;
    std::map<std::string, const void*> services;

    std::vector<std::unique_ptr<PluginFile>> files;
    std::vector<ServerEntry> servers;
    std::map<std::string, std::unique_ptr<HandlerRecords>> handlers;  // activated, by server name
    std::map<InstanceId, InstanceRec> instances;
    InstanceId nextInstance = 1;
    std::uint64_t instancesVersion = 1;  // grows whenever an instance is added or removed
    std::vector<std::string> warnings;

    // While a scene load runs an instance's load entry: how the warnings name the instance, and
    // the envelopes the file held (the ids below the limit), whose keys the instance may replace.
    struct LoadingInstance {
        std::string label;
        EnvelopeId fileEnvelopeLimit = kNone;
    };
    std::optional<LoadingInstance> loading;
    // Warns when the instance being loaded replaces keys the file held with other keys.
    void noteStoredKeys(EnvelopeId envelope, const std::vector<KeyData>& stored);

    // The evaluation order, kept until the scene's structure or the set of instances changes.
    mutable std::vector<InstanceId> order;
    mutable std::uint64_t orderStructure = 0;  // the scene's structure revision it was made for
    mutable std::uint64_t orderInstances = 0;  // the instancesVersion it was made for; 0: none
    mutable std::vector<const InstanceRec*> orderRecords;  // the instances of `order`, while it holds
    mutable EvaluationHints hints;  // cache hints for the entries of `order`, made with it
    std::vector<InstanceId> runOrder;  // evaluate's own copies, kept for their buffers
    std::vector<const InstanceRec*> runRecords;

    // The evaluation state of the thread that evaluates on its own (Host::Lane), else own.
    EvaluationState own;
    EvaluationState& state() { return t_lane.host == this ? *t_lane.state : own; }
    const EvaluationState& state() const { return t_lane.host == this ? *t_lane.state : own; }

    void installSceneObserver();
    const ServerEntry* findServer(const std::string& className, const std::string& name) const;
    int activateServer(const ServerEntry& server, void* local);
    HandlerRecords* handlerRecords(const std::string& serverName, std::string& error);
    InstanceRec* instance(InstanceId id);
    InstanceId createInstance(ItemId item, const std::string& serverName, std::string& error);
    void destroyInstance(InstanceRec& rec);
    void destroyAllInstances();
    void onItemsRemoved(const std::vector<ItemId>& removed);
    // Items in hierarchy order, then the order applied; valid until the next instance or
    // structure change.
    const std::vector<InstanceId>& evaluationOrder() const;
    void instancesChanged() { ++instancesVersion; }
    void resetEvaluation();
    // Evaluates the instances `ids` (their records `recs`, in the host's order) at `time` into
    // state(); the hints only for the kept order on the host's own state.
    void evaluateInstances(std::vector<InstanceId>& ids, std::vector<const InstanceRec*>& recs, double time,
                           bool withHints);
    const ItemMotion* evaluatedMotionOf(ItemId item) const;
    void setEvaluatedMotion(ItemId item, const ItemMotion& motion);
    void dropEvaluatedMotion(ItemId item);

    ItemMotion motion(ItemId item, double time) const;
    // One parameter of motion(): from the motion a world matrix was built from when there is one.
    Vec3 motionParam(ItemId item, Param param, double time);
    // Starts new world and motion caches when the time, the scene or the evaluation changed.
    void refreshCaches(double time);
    // What the caches of `st` follow of the scene's changes: all of them, or a lane's own.
    std::uint64_t cacheRevisionNow(const EvaluationState& st) const {
        return st.lane ? st.laneChanges : scene.revision();
    }
    const ItemMotion& cachedMotion(ItemId item, double time);
    // Keeps what motion() gives for the item now, found by the caller, for the queries to come.
    void rememberMotion(ItemId item, double time, const ItemMotion& motion);
    bool parameter(ItemId item, std::int32_t code, double time, Vec3& out);
    Matrix4 world(ItemId item, double time);
    Matrix4 localMatrixOf(ItemId item, const ItemMotion& motion);
};

// The current host's inside, or none; used by the C service tables, inline because every
// service call asks for it.
extern Host::Impl* g_currentHostImpl;
// A thread evaluating in a lane answers for the lane's host.
inline Host::Impl* currentHostImpl() { return t_lane.host != nullptr ? t_lane.host : g_currentHostImpl; }

}  // namespace standin
