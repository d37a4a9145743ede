// The stand-in host: a scene, the host services that plug-ins call, the service lookup, the
// plug-in handler instances on items, and the evaluation of the scene at a time.
//
// Usage:
//   standin::Host host;
//   std::string error;
//   if (!host.loadPlugin(QM_PLUGIN_PATH, error)) ...;            // or registerServer() for a fake
//   if (!host.loadSceneFile("examples/demo_arm.json", error)) ...; // creates and loads instances
//   standin::Scene& scene = host.scene();
//   standin::ItemId shoulder = scene.findItem("Shoulder");
//   host.applyHandler(shoulder, "Quellomark", error);             // when the file has none
//   host.evaluate(1.0);                                           // handlers first, then the rest
//   standin::Vec3 hand = host.worldPosition(scene.findItem("Hand"), 1.0);
//   host.saveSceneFile("out.json", error);                       // calls each instance's save
//
// The C service tables have no context argument: they answer for the "current" host, which every
// public Host member makes itself. Only one host can be current at a time; the last one used is.
// Handles given to plug-ins are tagged ids (standin/handles.h); unknown ones are answered safely.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "host/interface_record.h"
#include "host/module_descriptor.h"
#include "host/motion_handler.h"
#include "standin/scene.h"
#include "standin/scene_file.h"
#include "standin/scene_file_text.h"
#include "standin/scene_types.h"
#include "standin/transform.h"

namespace standin {

using InstanceId = std::uint32_t;  // 0 is none

struct InstanceRec;
struct EvaluationState;

// The most plug-in instances times items a scene file may hold: each instance that a load makes
// may walk every item to find the items its data names. 2^30, twice what 10,000 rigs of five
// items each with its handler ask (5 x 10^8).
inline constexpr std::uint64_t kMaxBindingWalk = std::uint64_t{1} << 30;

// Calls into the five scene service tables since the last reset.
struct ServiceCallCounts {
    std::uint64_t total = 0;  // all calls into the scene service tables
    std::uint64_t itemInfo = 0;
    std::uint64_t boneInfo = 0;
    std::uint64_t channelInfo = 0;
    std::uint64_t envelopes = 0;
    std::uint64_t interfaceInfo = 0;
    std::uint64_t lookups = 0;  // calls of the lookup function (not part of total)
};

struct InstanceInfo {
    InstanceId id = 0;
    ItemId item = kNone;
    std::string className;  // "ItemMotionHandler"
    std::string serverName;  // e.g. "Quellomark"
    HostInstance instance = nullptr;  // the plug-in's instance; none while only stored
    bool live = false;  // false: the server is not loaded, the stored data is kept as read
};

class Host {
public:
    struct Impl;

    Host();
    // Destroys every instance (the plug-in's destroy entry), then unloads the plug-in files.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Scene& scene();
    const Scene& scene() const;

    // ---- the current host and the service lookup ----------------------------------------
    void makeCurrent() const;
    static Host* current();
    // The lookup handed to plug-ins: the current host's service of that name for use code 0,
    // none for other use codes, withdrawn or unknown names.
    static HostGlobalFunc lookupFunction();
    // Adds or replaces a service (the table stays owned by the caller and must outlive it).
    void offerService(const std::string& name, const void* table);
    void withdrawService(const std::string& name);  // also for the five scene services
    const void* findService(const std::string& name) const;
    ServiceCallCounts callCounts() const;
    void resetCallCounts();

    // ---- plug-ins and servers -----------------------------------------------------------
    // Opens a plug-in file; its servers become available by class and name.
    bool loadPlugin(const std::string& path, std::string& error);
    // Makes a server available without a file (e.g. a fake handler in a test). Activation is
    // called like a file's, with HOST_ACTIVATE_VERSION, the host's lookup and a host-owned record.
    bool registerServer(const std::string& className, const std::string& serverName, HostActivateFunc activate,
                        void* serverData = nullptr);
    bool hasServer(const std::string& className, const std::string& serverName) const;

    // ---- handler instances --------------------------------------------------------------
    // Activates the "ItemMotionHandler" server of that name, once; applying or loading an
    // instance does it otherwise when first needed.
    bool activateHandler(const std::string& serverName, std::string& error);
    // Activates the "ItemMotionHandler" server (once) and creates an instance for the item:
    // selects the item first when asked (as the real host applies a handler to the selection),
    // calls create and keeps the instance on the item after the ones it has already.
    InstanceId applyHandler(ItemId item, const std::string& serverName, std::string& error,
                            bool selectItemFirst = true);
    bool removeInstance(InstanceId instance);  // calls destroy
    // A new instance of the same server on target: create, then copy(new, source).
    InstanceId copyInstance(InstanceId source, ItemId target, std::string& error);
    std::vector<InstanceId> instances() const;  // in evaluation order
    std::vector<InstanceId> instancesOn(ItemId item) const;  // in the order applied
    bool instanceInfo(InstanceId instance, InstanceInfo& out) const;
    std::string describe(InstanceId instance);  // the describe entry's text
    std::vector<ItemId> usedItems(InstanceId instance);  // the useItems entry's list
    // The data a scene file handed the instance's load entry, envelopes without their keys (an
    // outline: which values, in which order); none for an instance that was applied, not loaded.
    std::optional<DataStream> loadedDataOutline(InstanceId instance);
    // Runs the save entry into out (live instances) or copies the kept data (stored ones).
    bool saveInstanceData(InstanceId instance, DataStream& out, std::string& error);
    // Runs the load entry over data (live instances) or replaces the kept data.
    bool loadInstanceData(InstanceId instance, const DataStream& data, std::string& error);
    // The "ItemMotionInterface" record of a live instance (activated once, its inst set), or
    // none with an error when the server is missing or refuses.
    HostInterface* interfaceFor(InstanceId instance, std::string& error);

    // ---- evaluation ---------------------------------------------------------------------
    // Evaluates the scene at time: every handler runs (items in hierarchy order, parents before
    // children and siblings in creation order; on an item, its handlers in the order applied),
    // and what they write holds for that time; everything asked afterwards at that time
    // (parameters, world matrices, driven channels) reflects it. The frame number handed to
    // handlers is floor(time * fps + 0.5). A time that is not finite is refused: nothing runs
    // and the last evaluation stays.
    void evaluate(double time);
    bool hasEvaluation() const;
    double evaluationTime() const;
    // The parameter as the item service answers it (HOST_PARAM_* codes); zeros when unknown.
    Vec3 parameter(ItemId item, std::int32_t code, double time);
    ItemMotion motion(ItemId item, double time);
    Matrix4 localMatrix(ItemId item, double time);
    Matrix4 worldMatrix(ItemId item, double time);
    Vec3 worldPosition(ItemId item, double time);

    // ---- evaluation on several threads --------------------------------------------------
    // Instances that may be evaluated at the same time on different threads: a group holds the
    // instances whose rigs touch the same top-level hierarchy trees (the instance's item, the
    // items its useItems entry lists, the trees that drive channels of those and that those
    // drive), in evaluation order; no two groups share a tree, so no two read or write the same
    // item or envelope. Each of `alsoItems` (items the caller will ask about, such as tracked
    // ones) joins the group of its tree; those of trees no instance touches join one group of no
    // instances, the last. When an instance has no
    // useItems entry all are one group. To be made while the scene's structure is as it will
    // stay: handlers that still create channels would make it change.
    struct IndependentGroup {
        std::vector<InstanceId> instances;
        std::vector<ItemId> items;  // those of alsoItems in this group's trees, in their order
    };
    std::vector<IndependentGroup> independentGroups(const std::vector<ItemId>& alsoItems);

    // An evaluation state of its own for a thread. While a thread has entered a lane
    // (Lane::Entered), the service tables and this host's queries on that thread (scene(),
    // parameter(), motion(), worldMatrix(), worldPosition(), usedItems()...) use the lane's caches
    // and see what the lane's evaluations wrote. Lanes on different threads evaluate different
    // independent groups at once; meanwhile nothing else uses the host, the scene changes only
    // through the handlers' service calls, and each group is evaluated by one lane at a time.
    class Lane {
    public:
        explicit Lane(Host& host);
        ~Lane();
        Lane(Lane&&) noexcept;
        Lane& operator=(Lane&&) noexcept;

        // Evaluates the instances (one independent group, in evaluation order) at time, as
        // evaluate() does all of them, on the calling thread; it enters the lane while it runs.
        void evaluate(const std::vector<InstanceId>& instances, double time);

        class Entered {
        public:
            explicit Entered(Lane& lane);
            ~Entered();
            Entered(const Entered&) = delete;
            Entered& operator=(const Entered&) = delete;

        private:
            Impl* previousHost_;
            EvaluationState* previousState_;
        };

    private:
        friend class Host;
        Host* host_;
        std::unique_ptr<EvaluationState> state_;
        std::vector<const InstanceRec*> records_;  // evaluate's buffers
        std::vector<InstanceId> order_;
        // The first of the lane's runs at the time it evaluated last: what joinLanes takes.
        double lastTime_ = 0.0;
        std::uint64_t lastTimeFrom_ = 0;
    };
    // Once the lanes' threads are done: their service calls count with the host's, and what
    // each lane's last evaluation wrote is the host's evaluation, as if evaluate() had run at
    // that time (the lanes' last times are the same).
    void joinLanes(std::vector<Lane>& lanes);

    // ---- scene files --------------------------------------------------------------------
    // Replaces the scene (destroying the old instances) only when the whole text is valid and
    // its plug-in instances times its items is at most kMaxBindingWalk; otherwise error holds
    // one line "<json path>: <problem>" and nothing changes. Instances of
    // loaded servers are created and given their stored data through the load entry.
    bool loadSceneText(const std::string& text, std::string& error);
    // The same, letting the text go once it is parsed, before the scene is made of it.
    bool loadSceneText(std::string&& text, std::string& error);
    // The same, telling progress how far the reading and the instances' loading are.
    bool loadSceneText(std::string&& text, std::string& error, const SceneFileProgress& progress);
    // The same for a text read by readSceneText.
    bool loadSceneText(SceneText&& text, std::string& error, const SceneFileProgress& progress = {});
    bool loadSceneFile(const std::string& path, std::string& error);
    // Saving runs every live instance's save entry. When one fails, the two-argument form
    // returns false with one line "\"<item>\": <server> save: <problem>" and leaves text as it
    // was, and the form without arguments returns empty text; saveSceneFile then returns false
    // with "<path>: " before that line and writes no file. Nothing is added to loadWarnings().
    std::string saveSceneText();
    bool saveSceneText(std::string& text, std::string& error);
    bool saveSceneFile(const std::string& path, std::string& error);
    // The text handed to sink a piece at a time, no whole copy of it held. A text larger than
    // sceneFileByteLimit() is stopped at that size and fails with its size; a piece the sink
    // refuses stops the saving (error then says nothing: the sink knows why).
    bool saveScene(const SceneTextSink& sink, std::string& error);
    // The same, telling progress how far the writing is.
    bool saveScene(const SceneTextSink& sink, std::string& error, const SceneFileProgress& progress);
    // Problems of the last load that did not stop it (an instance whose create or load failed;
    // its data is kept and saved back unchanged).
    const std::vector<std::string>& loadWarnings() const;
    void clearScene();  // destroys every instance and empties the scene

private:
    void loadSceneDocument(SceneDocument& doc, const SceneFileProgress& progress = {});

    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
