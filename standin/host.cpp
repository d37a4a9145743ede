// Host: the current host, the service lookup, plug-in files and registered servers.
#include "standin/host.h"

#include "standin/host_impl.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

Host* g_currentHost = nullptr;

// A lookup is counted before its use code and name are checked, so refused and unknown names count
// too; a call with no current host or a null name does not. The answer is null in all these cases.
void* HOST_CALL lookupService(const char* serviceName, std::int32_t useCode) {
    Host::Impl* h = currentHostImpl();
    if (h == nullptr || serviceName == nullptr) return nullptr;
    ++h->state().counts.lookups;
    if (useCode != 0) return nullptr;
    const auto found = h->services.find(serviceName);
    return found == h->services.end() ? nullptr : const_cast<void*>(found->second);
}

}  // namespace

// Changes together with g_currentHost: makeCurrent sets both and the destructor clears both.
Host::Impl* g_currentHostImpl = nullptr;

Host::Host() : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    impl_->services[HOST_ITEM_INFO_NAME] = &kItemInfoTable;
    impl_->services[HOST_BONE_INFO_NAME] = &kBoneInfoTable;
    impl_->services[HOST_CHANNEL_INFO_NAME] = &kChannelInfoTable;
    impl_->services[HOST_ENVELOPE_SERVICE_NAME] = &kEnvelopeTable;
    impl_->services[HOST_INTERFACE_INFO_NAME] = &kInterfaceInfoTable;
    impl_->installSceneObserver();
    // A new host is current at once, so a lookup made before any other member is called is
    // answered from its table.
    makeCurrent();
}

Host::~Host() {
    makeCurrent();
    // The instances go while their plug-in files are still loaded, because destroying one calls
    // the plug-in's destroy entry.
    impl_->destroyAllInstances();
    impl_->handlers.clear();
    // Unloading calls each module's shutdown; the instances are gone by now.
    impl_->files.clear();
    // On a thread inside one of this host's lanes, makeCurrent returns early and another host may
    // still be the current one; its pointers are then left alone.
    if (g_currentHost == this) {
        g_currentHost = nullptr;
        g_currentHostImpl = nullptr;
    }
}

Scene& Host::scene() {
    makeCurrent();
    return impl_->scene;
}

const Scene& Host::scene() const {
    makeCurrent();
    return impl_->scene;
}

void Host::makeCurrent() const {
    // A lane's thread answers for the lane's host already, and threads only read the current
    // host while it stays: several may be using it at once.
    if (t_lane.host == impl_.get() || (g_currentHostImpl == impl_.get() && g_currentHost == this)) return;
    g_currentHost = const_cast<Host*>(this);
    g_currentHostImpl = impl_.get();
}

Host* Host::current() { return g_currentHost; }

// Every host hands out the same function: it answers for whichever host is current when it is
// called, not for the one it was obtained from.
HostGlobalFunc Host::lookupFunction() { return lookupService; }

void Host::offerService(const std::string& name, const void* table) {
    makeCurrent();
    // Offering a null table withdraws the name, so the map never holds a null entry through this
    // path.
    if (table == nullptr) {
        impl_->services.erase(name);
        return;
    }
    impl_->services[name] = table;
}

// Only later lookups are affected; a table pointer that a plug-in fetched earlier is not taken
// back.
void Host::withdrawService(const std::string& name) {
    makeCurrent();
    impl_->services.erase(name);
}

const void* Host::findService(const std::string& name) const {
    makeCurrent();
    const auto found = impl_->services.find(name);
    return found == impl_->services.end() ? nullptr : found->second;
}

ServiceCallCounts Host::callCounts() const {
    makeCurrent();
    // These are the host's own counts; calls made in a lane are added by joinLanes.
    return impl_->own.counts;
}

void Host::resetCallCounts() {
    makeCurrent();
    impl_->own.counts = ServiceCallCounts{};
}

bool Host::loadPlugin(const std::string& path, std::string& error) {
    makeCurrent();
    std::unique_ptr<PluginFile> file = PluginFile::open(path, error);
    if (!file) return false;
    for (const ServerInfo& server : file->servers()) {
        ServerEntry entry;
        entry.className = server.className;
        entry.name = server.name;
        // A borrowed pointer: it stays valid when the unique_ptr moves into files below, since
        // only the ownership moves and not the PluginFile.
        entry.file = file.get();
        impl_->servers.push_back(std::move(entry));
    }
    impl_->files.push_back(std::move(file));
    return true;
}

bool Host::registerServer(const std::string& className, const std::string& serverName, HostActivateFunc activate,
                          void* serverData) {
    makeCurrent();
    // The check on activate lets activateServer call it without testing when an entry has no file.
    // A name already registered is accepted and hides the earlier entry.
    if (activate == nullptr || className.empty() || serverName.empty()) return false;
    ServerEntry entry;
    entry.className = className;
    entry.name = serverName;
    entry.activate = activate;
    entry.serverData = serverData;
    impl_->servers.push_back(std::move(entry));
    return true;
}

bool Host::hasServer(const std::string& className, const std::string& serverName) const {
    makeCurrent();
    return impl_->findServer(className, serverName) != nullptr;
}

const ServerEntry* Host::Impl::findServer(const std::string& className, const std::string& name) const {
    // The server added last wins, as a newer plug-in file replaces an older one.
    for (auto it = servers.rbegin(); it != servers.rend(); ++it) {
        if (it->className == className && it->name == name) return &*it;
    }
    return nullptr;
}

int Host::Impl::activateServer(const ServerEntry& server, void* local) {
    if (server.file != nullptr) {
        // Both routes pass the same lookup function and caller's record, and the status comes back
        // unchanged.
        return server.file->activate(server.className, server.name, lookupService, local);
    }
    return server.activate(HOST_ACTIVATE_VERSION, lookupService, local, server.serverData);
}

}  // namespace standin
