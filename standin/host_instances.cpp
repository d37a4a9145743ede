// Host: handler instances on items, their lifecycle entries and their interfaces.
#include <algorithm>

#include "standin/data_states.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/host_impl.h"

namespace standin {

// Keeps the handler instances of a host: it activates a server's handler records on first use,
// creates, copies and destroys instances through them, and passes data and queries to the plug-in.
// Each instance is a record in one shared container, either live, with records and a plug-in
// instance, or only stored, with no records and its data held as it came. Calls that take an id
// look the record up and branch on that state. An id of 0 means failure, with the reason in the
// error string. Code that adds or removes records reports it through instancesChanged().
void Host::Impl::installSceneObserver() {
    // The observer belongs to the scene object, so code that assigns a new scene, as
    // loadSceneDocument and clearScene do, has to install it again, or removed items would leave
    // their instances behind.
    scene.setRemovalObserver([this](const std::vector<ItemId>& removed) { onItemsRemoved(removed); });
}

// Returns the one record set shared by all instances of a server, activating the server the first
// time. Only a successful activation with a create entry is kept, so a server that failed is tried
// again on the next call.
HandlerRecords* Host::Impl::handlerRecords(const std::string& serverName, std::string& error) {
    const auto found = handlers.find(serverName);
    if (found != handlers.end()) return found->second.get();
    const ServerEntry* server = findServer(HOST_MOTION_HANDLER_CLASS, serverName);
    if (server == nullptr) {
        error = "no " HOST_MOTION_HANDLER_CLASS " server named \"" + serverName + "\" is loaded";
        return nullptr;
    }
    auto records = std::make_unique<HandlerRecords>();
    // The handler points at its sibling tables inside the same heap block. Both pointers must be
    // set before activation, and they stay valid when the unique_ptr moves into the map because
    // the block itself does not move.
    records->handler.inst = &records->inst;
    records->handler.item = &records->item;
    const int result = activateServer(*server, &records->handler);
    if (result != 0) {
        error = "activation of " HOST_MOTION_HANDLER_CLASS " \"" + serverName + "\" returned " + std::to_string(result);
        return nullptr;
    }
    if (records->inst.create == nullptr) {
        error = HOST_MOTION_HANDLER_CLASS " \"" + serverName + "\" has no create entry";
        return nullptr;
    }
    HandlerRecords* kept = records.get();
    handlers.emplace(serverName, std::move(records));
    return kept;
}

InstanceRec* Host::Impl::instance(InstanceId id) {
    const auto found = instances.find(id);
    return found == instances.end() ? nullptr : &found->second;
}

// Makes a live instance. The record is added only after the plug-in's create has returned an
// instance, so a failure leaves no record behind and uses up no id.
InstanceId Host::Impl::createInstance(ItemId item, const std::string& serverName, std::string& error) {
    if (!scene.contains(item)) {
        error = "no such item";
        return 0;
    }
    HandlerRecords* records = handlerRecords(serverName, error);
    if (records == nullptr) return 0;
    HostError createError = nullptr;
    HostInstance created = records->inst.create(this, toHostItem(item), &createError);
    if (created == nullptr) {
        error =
            "create of \"" + serverName + "\" failed" + (createError ? std::string(": ") + createError : std::string());
        return 0;
    }
    InstanceRec rec;
    rec.id = nextInstance++;
    rec.item = item;
    rec.className = HOST_MOTION_HANDLER_CLASS;
    rec.serverName = serverName;
    rec.records = records;
    rec.instance = created;
    const InstanceId id = rec.id;
    instances.emplace(id, std::move(rec));
    instancesChanged();
    resetEvaluation();
    return id;
}

// Ends the plug-in side only and leaves the record in the container, for the caller to erase.
// Clearing both pointers turns the record into a stored one, which loadSceneDocument relies on to
// keep the data of an instance that refused it. A second call on the same record does nothing.
void Host::Impl::destroyInstance(InstanceRec& rec) {
    if (rec.records != nullptr && rec.records->inst.destroy != nullptr && rec.instance != nullptr) {
        rec.records->inst.destroy(rec.instance);
    }
    rec.instance = nullptr;
    rec.records = nullptr;
}

// loadSceneDocument and clearScene call this before they replace the scene, so the plug-ins'
// destroy entries run while the old items are still there.
void Host::Impl::destroyAllInstances() {
    for (auto& [id, rec] : instances)
        destroyInstance(rec);
    instances.clear();
    instancesChanged();
    resetEvaluation();
}

void Host::Impl::onItemsRemoved(const std::vector<ItemId>& removed) {
    // The sorted copy serves the binary search; the original order is kept for the pairs sent
    // below.
    std::vector<ItemId> sorted = removed;
    std::sort(sorted.begin(), sorted.end());
    auto wasRemoved = [&](ItemId id) { return std::binary_search(sorted.begin(), sorted.end(), id); };
    for (auto it = instances.begin(); it != instances.end();) {
        if (wasRemoved(it->second.item)) {
            destroyInstance(it->second);
            // erase gives the next valid position, so the iterator is advanced here or in the else
            // branch, not in both.
            it = instances.erase(it);
            instancesChanged();
        } else {
            ++it;
        }
    }
    // Every remaining instance hears (old, none) for each removed item, ended by none.
    std::vector<HostItem> pairs;
    // Two entries per item plus the closing pair: removing items 5 and 9 gives 5, none, 9, none,
    // none, none, which is 2 * 2 + 2 = 6.
    pairs.reserve(removed.size() * 2 + 2);
    for (const ItemId id : removed) {
        pairs.push_back(toHostItem(id));
        pairs.push_back(nullptr);
    }
    pairs.push_back(nullptr);
    pairs.push_back(nullptr);
    for (auto& [id, rec] : instances) {
        if (rec.records != nullptr && rec.records->item.changeID != nullptr) {
            rec.records->item.changeID(rec.instance, pairs.data());
        }
    }
    // Only the removed items lose their evaluated motion here; there is no full resetEvaluation()
    // as when an instance is created or removed.
    for (const ItemId id : removed)
        dropEvaluatedMotion(id);
    ++state().evalVersion;
}

InstanceId Host::applyHandler(ItemId item, const std::string& serverName, std::string& error, bool selectItemFirst) {
    makeCurrent();
    // createInstance checks this too, but the selection must not change for an item that does not
    // exist. If creation fails later, the new selection stays.
    if (!impl_->scene.contains(item)) {
        error = "no such item";
        return 0;
    }
    if (selectItemFirst) impl_->scene.setSelection({item});
    return impl_->createInstance(item, serverName, error);
}

// Brings the server's records up without making an instance; a later createInstance finds them
// already kept.
bool Host::activateHandler(const std::string& serverName, std::string& error) {
    makeCurrent();
    return impl_->handlerRecords(serverName, error) != nullptr;
}

bool Host::removeInstance(InstanceId id) {
    makeCurrent();
    InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr) return false;
    impl_->destroyInstance(*rec);
    impl_->instances.erase(id);
    impl_->instancesChanged();
    impl_->resetEvaluation();
    return true;
}

// A live source is copied by creating a fresh instance on the target and letting the plug-in copy
// its state across. Without a copy entry the new instance stays as create made it.
InstanceId Host::copyInstance(InstanceId source, ItemId target, std::string& error) {
    makeCurrent();
    InstanceRec* src = impl_->instance(source);
    if (src == nullptr) {
        error = "no such instance";
        return 0;
    }
    if (src->records == nullptr) {
        // A stored instance copies as stored data.
        if (!impl_->scene.contains(target)) {
            error = "no such item";
            return 0;
        }
        InstanceRec copy;
        copy.id = impl_->nextInstance++;
        copy.item = target;
        copy.className = src->className;
        copy.serverName = src->serverName;
        copy.stored = src->stored;
        const InstanceId id = copy.id;
        impl_->instances.emplace(id, std::move(copy));
        impl_->instancesChanged();
        return id;
    }
    // The name is copied and the source looked up again after createInstance, because that call
    // runs plug-in code and adds a record, so nothing here leans on the earlier pointer.
    const std::string serverName = src->serverName;
    const InstanceId id = impl_->createInstance(target, serverName, error);
    if (id == 0) return 0;
    InstanceRec* dst = impl_->instance(id);
    src = impl_->instance(source);
    if (dst->records->inst.copy != nullptr) {
        if (HostError e = dst->records->inst.copy(dst->instance, src->instance)) {
            error = e;
            // A refused copy is undone completely, so the caller never receives a half-copied
            // instance.
            removeInstance(id);
            return 0;
        }
    }
    return id;
}

std::vector<InstanceId> Host::instances() const {
    makeCurrent();
    return impl_->evaluationOrder();
}

std::vector<InstanceId> Host::instancesOn(ItemId item) const {
    makeCurrent();
    std::vector<InstanceId> out;
    for (const auto& [id, rec] : impl_->instances) {
        if (rec.item == item) out.push_back(id);
    }
    return out;
}

// Stored instances are reported too, with live false; out is left untouched when the id is
// unknown.
bool Host::instanceInfo(InstanceId id, InstanceInfo& out) const {
    makeCurrent();
    const InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr) return false;
    out.id = rec->id;
    out.item = rec->item;
    out.className = rec->className;
    out.serverName = rec->serverName;
    out.instance = rec->instance;
    out.live = rec->records != nullptr;
    return true;
}

std::string Host::describe(InstanceId id) {
    makeCurrent();
    const InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr || rec->records == nullptr || rec->records->inst.describe == nullptr) return {};
    const char* text = rec->records->inst.describe(rec->instance);
    // The plug-in's text is copied into the returned string, and a null text becomes an empty one.
    return text ? text : "";
}

std::optional<DataStream> Host::loadedDataOutline(InstanceId id) {
    makeCurrent();
    const InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr) return std::nullopt;
    // loadSceneDocument fills this once an instance has accepted its data, with the keys of each
    // value stripped.
    return rec->loadedOutline;
}

// An empty result can also mean a stored instance or a handler without useItems. independentGroups
// therefore tests that entry itself and puts everything in one group when it is missing.
std::vector<ItemId> Host::usedItems(InstanceId id) {
    makeCurrent();
    std::vector<ItemId> out;
    const InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr || rec->records == nullptr || rec->records->item.useItems == nullptr) return out;
    const HostItem* list = rec->records->item.useItems(rec->instance);
    // The list is the plug-in's; a bound keeps a list without its none from running away.
    for (std::size_t i = 0; list != nullptr && i < 4096 && list[i] != nullptr; ++i) {
        out.push_back(fromHostItem(list[i]));
    }
    return out;
}

bool Host::saveInstanceData(InstanceId id, DataStream& out, std::string& error) {
    makeCurrent();
    const InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr) {
        error = "no such instance";
        return false;
    }
    if (rec->records == nullptr) {
        out = rec->stored;
        return true;
    }
    // Written to a local first, so out keeps its old content when the plug-in reports an error. A
    // handler without a save entry succeeds with empty data.
    DataStream written;
    if (rec->records->inst.save != nullptr) {
        const HostSaveState state = makeSaveState(written);
        if (HostError e = rec->records->inst.save(rec->instance, &state)) {
            error = e;
            return false;
        }
    }
    out = std::move(written);
    return true;
}

bool Host::loadInstanceData(InstanceId id, const DataStream& data, std::string& error) {
    makeCurrent();
    InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr) {
        error = "no such instance";
        return false;
    }
    if (rec->records == nullptr) {
        // With no plug-in to read it, the data replaces the stored block and is what
        // saveInstanceData returns later.
        rec->stored = data;
        return true;
    }
    if (rec->records->inst.load == nullptr) return true;
    StreamReader reader{&data, 0};
    const HostLoadState state = makeLoadState(reader);
    // An error here leaves the instance live, unlike in loadSceneDocument, which destroys an
    // instance that refuses its data.
    if (HostError e = rec->records->inst.load(rec->instance, &state)) {
        error = e;
        return false;
    }
    return true;
}

// The interface is activated on first request and then kept in the instance's record, which owns
// it, so later calls return the same pointer and the caller must not free it. A failed activation
// is not kept.
HostInterface* Host::interfaceFor(InstanceId id, std::string& error) {
    makeCurrent();
    InstanceRec* rec = impl_->instance(id);
    if (rec == nullptr || rec->records == nullptr) {
        error = rec == nullptr ? "no such instance" : "the instance's server is not loaded";
        return nullptr;
    }
    if (rec->interface) return rec->interface.get();
    const ServerEntry* server = impl_->findServer(HOST_MOTION_INTERFACE_CLASS, rec->serverName);
    if (server == nullptr) {
        error = "no " HOST_MOTION_INTERFACE_CLASS " server named \"" + rec->serverName + "\" is loaded";
        return nullptr;
    }
    auto record = std::make_unique<HostInterface>();
    // inst is set before activation, so the activation sees its instance, and again after it,
    // since an activation that fills the whole record may have written over it.
    record->inst = rec->instance;
    const int result = impl_->activateServer(*server, record.get());
    if (result != 0) {
        error = "activation of " HOST_MOTION_INTERFACE_CLASS " \"" + rec->serverName + "\" returned " +
                std::to_string(result);
        return nullptr;
    }
    record->inst = rec->instance;
    rec->interface = std::move(record);
    return rec->interface.get();
}

}  // namespace standin
