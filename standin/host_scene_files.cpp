// Host: loading and saving scene files with their plug-in instances.
#include "standin/data_states.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/host_impl.h"
#include "standin/scene_file.h"

namespace standin {

bool Host::loadSceneText(const std::string& text, std::string& error) {
    makeCurrent();
    SceneDocument doc;
    if (!parseScene(text, doc, error)) return false;
    Impl& h = *impl_;
    h.destroyAllInstances();
    h.scene = std::move(doc.scene);
    h.installSceneObserver();
    h.warnings.clear();
    for (StoredInstance& stored : doc.instances) {
        InstanceRec rec;
        rec.id = h.nextInstance++;
        rec.item = stored.item;
        rec.className = stored.className;
        rec.serverName = stored.serverName;
        rec.stored = std::move(stored.data);
        const InstanceId id = rec.id;
        InstanceRec& kept = h.instances.emplace(id, std::move(rec)).first->second;
        h.instancesChanged();
        if (!h.findServer(HOST_MOTION_HANDLER_CLASS, kept.serverName)) continue;
        // As the real host does: create the instance for its item, then hand it its block.
        std::string why;
        HandlerRecords* records = h.handlerRecords(kept.serverName, why);
        HostError createError = nullptr;
        HostInstance created =
            records ? records->inst.create(&h, toHostItem(kept.item), &createError) : nullptr;
        if (created == nullptr) {
            h.warnings.push_back("\"" + h.scene.name(kept.item) + "\": " + kept.serverName +
                                 " could not be created" +
                                 (!why.empty() ? ": " + why
                                               : (createError ? std::string(": ") + createError : "")) +
                                 "; its data is kept");
            continue;
        }
        kept.records = records;
        kept.instance = created;
        if (records->inst.load != nullptr) {
            StreamReader reader{&kept.stored, 0};
            const HostLoadState state = makeLoadState(reader);
            if (HostError e = records->inst.load(created, &state)) {
                h.warnings.push_back("\"" + h.scene.name(kept.item) + "\": " + kept.serverName +
                                     " load: " + e + "; its data is kept");
                // The instance that refused its data goes; the data stays stored, to be saved
                // back unchanged, as for a server the host does not have.
                h.destroyInstance(kept);
                continue;
            }
        }
        kept.stored.clear();
    }
    h.resetEvaluation();
    return true;
}

bool Host::loadSceneFile(const std::string& path, std::string& error) {
    makeCurrent();
    std::string text;
    if (!readTextFile(path, text, error)) return false;
    if (!loadSceneText(text, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string Host::saveSceneText() {
    std::string text;
    std::string error;
    if (!saveSceneText(text, error)) return {};
    return text;
}

bool Host::saveSceneText(std::string& text, std::string& error) {
    makeCurrent();
    std::vector<StoredInstance> stored;
    // A copy: the kept order is only good until the next change.
    const std::vector<InstanceId> order = impl_->evaluationOrder();
    for (const InstanceId id : order) {
        InstanceRec& rec = impl_->instances.at(id);
        StoredInstance s;
        s.item = rec.item;
        s.className = rec.className;
        s.serverName = rec.serverName;
        std::string why;
        if (!saveInstanceData(id, s.data, why)) {
            error = "\"" + impl_->scene.name(rec.item) + "\": " + rec.serverName + " save: " + why;
            return false;
        }
        stored.push_back(std::move(s));
    }
    text = writeScene(impl_->scene, stored);
    return true;
}

bool Host::saveSceneFile(const std::string& path, std::string& error) {
    std::string text;
    if (!saveSceneText(text, error)) {
        error = path + ": " + error;
        return false;
    }
    return writeTextFile(path, text, error);
}

const std::vector<std::string>& Host::loadWarnings() const {
    makeCurrent();
    return impl_->warnings;
}

void Host::clearScene() {
    makeCurrent();
    impl_->destroyAllInstances();
    impl_->scene = Scene();
    impl_->installSceneObserver();
}

}  // namespace standin
