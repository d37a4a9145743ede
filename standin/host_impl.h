// The inside of Host, shared by the host's own source files and its service tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "standin/host.h"
#include "standin/plugin_loader.h"
#include "standin/scene.h"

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
    const PluginFile* file = nullptr;      // the file that offers it, or none
    HostActivateFunc activate = nullptr;   // for servers registered without a file
    void* serverData = nullptr;
};

struct InstanceRec {
    InstanceId id = 0;
    ItemId item = kNone;
    std::string className;
    std::string serverName;
    HandlerRecords* records = nullptr;  // none while the instance is only stored
    HostInstance instance = nullptr;
    DataStream stored;                  // the data of a stored instance
    std::unique_ptr<HostInterface> interface;
};

struct Host::Impl {
    Host* self = nullptr;
    Scene scene;
    std::map<std::string, const void*> services;
    ServiceCallCounts counts;
    std::vector<HostItem> selectionList;  // the interface service's answer

    std::vector<std::unique_ptr<PluginFile>> files;
    std::vector<ServerEntry> servers;
    std::map<std::string, std::unique_ptr<HandlerRecords>> handlers;  // activated, by server name
    std::map<InstanceId, InstanceRec> instances;
    InstanceId nextInstance = 1;
    std::vector<std::string> warnings;

    // The evaluation: what the handlers wrote for evalTime, per item.
    bool evaluated = false;
    double evalTime = 0.0;
    std::unordered_map<ItemId, ItemMotion> evaluatedMotion;
    std::uint64_t evalVersion = 0;

    // World matrices computed since the scene, the time or the evaluation last changed.
    std::vector<Matrix4> worldCache;
    std::vector<std::uint32_t> worldStamp;
    std::uint32_t stamp = 1;
    double cacheTime = 0.0;
    std::uint64_t cacheRevision = 0;
    std::uint64_t cacheEvalVersion = 0;
    std::vector<ItemId> worldChain;  // world()'s walk up the hierarchy, kept between calls

    void installSceneObserver();
    const ServerEntry* findServer(const std::string& className, const std::string& name) const;
    int activateServer(const ServerEntry& server, void* local);
    HandlerRecords* handlerRecords(const std::string& serverName, std::string& error);
    InstanceRec* instance(InstanceId id);
    InstanceId createInstance(ItemId item, const std::string& serverName, std::string& error);
    void destroyInstance(InstanceRec& rec);
    void destroyAllInstances();
    void onItemsRemoved(const std::vector<ItemId>& removed);
    std::vector<InstanceId> evaluationOrder() const;
    void resetEvaluation();

    ItemMotion motion(ItemId item, double time) const;
    Vec3 motionParam(ItemId item, Param param, double time) const;  // one parameter of motion()
    bool parameter(ItemId item, std::int32_t code, double time, Vec3& out);
    Matrix4 world(ItemId item, double time);
};

// The current host's inside, or none; used by the C service tables.
Host::Impl* currentHostImpl();

}  // namespace standin
