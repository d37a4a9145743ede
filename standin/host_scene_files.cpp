// Host: loading and saving scene files with their plug-in instances.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/data_states.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/host_impl.h"
#include "standin/scene_file.h"

namespace standin {

namespace {

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameKeys(const std::vector<KeyData>& a, const std::vector<KeyData>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const KeyData& x, const KeyData& y) {
        return x.time == y.time && sameNumber(x.value, y.value) && x.shape == y.shape && x.tension == y.tension &&
               x.continuity == y.continuity && x.bias == y.bias;
    });
}

// "Shoulder": Quellomark, and "Shoulder": Quellomark #2 for the second instance of the server on
// the item (place 2, as the command's tables name them).
std::string instanceLabel(const Host::Impl& h, const InstanceRec& rec, std::size_t place) {
    std::string label = "\"" + h.scene.name(rec.item) + "\": " + rec.serverName;
    if (place > 1) label += " #" + std::to_string(place);
    return label;
}

// Each instance a load creates finds the items its data names by walking the scene's items, so
// a load costs up to instances x items steps; a file that asks for more is refused before any
// instance is made.
bool bindingWalkFits(const SceneDocument& doc, std::string& error) {
    const std::uint64_t instances = doc.instances.size();
    const std::uint64_t items = doc.scene.itemCount();
    if (instances == 0 || items <= kMaxBindingWalk / instances) return true;
    error = "/items: " + std::to_string(instances) + " plug-in instances in a scene of " + std::to_string(items) +
            " items would walk " + std::to_string(instances * items) + " items to find what they name, more than the " +
            std::to_string(kMaxBindingWalk) + " a scene may ask for";
    return false;
}

}  // namespace

void Host::Impl::noteStoredKeys(EnvelopeId envelope, const std::vector<KeyData>& stored) {
    if (!loading || envelope == kNone || envelope >= loading->fileEnvelopeLimit) return;
    // Called from the plug-in through the envelope service: nothing may be thrown back into it.
    try {
        if (!scene.containsEnvelope(envelope) || sameKeys(scene.keys(envelope), stored)) return;
        const GroupId group = scene.envelopeGroup(envelope);
        warnings.push_back(loading->label + ": the keys of channel \"" + scene.groupName(group) + "/" +
                           scene.envelopeName(envelope) +
                           "\" in the scene differ from the instance's stored copy, which replaces them");
    } catch (...) {
        // Without memory for the warning the load goes on without it.
    }
}

bool Host::loadSceneText(const std::string& text, std::string& error) {
    makeCurrent();
    SceneDocument doc;
    if (!parseScene(text, doc, error) || !bindingWalkFits(doc, error)) return false;
    loadSceneDocument(doc);
    return true;
}

bool Host::loadSceneText(std::string&& text, std::string& error) { return loadSceneText(std::move(text), error, {}); }

namespace {

// The reading is about two thirds of a large scene's load, the instances' loading the rest.
constexpr double kReadingShare = 0.65;

}  // namespace

bool Host::loadSceneText(std::string&& text, std::string& error, const SceneFileProgress& progress) {
    makeCurrent();
    SceneDocument doc;
    const SceneFileProgress reading = [&](double done) { progress(kReadingShare * done); };
    if (!parseScene(std::move(text), doc, error, progress ? reading : SceneFileProgress{}) ||
        !bindingWalkFits(doc, error))
        return false;
    const SceneFileProgress instances = [&](double done) { progress(kReadingShare + (1.0 - kReadingShare) * done); };
    loadSceneDocument(doc, progress ? instances : SceneFileProgress{});
    return true;
}

bool Host::loadSceneText(SceneText&& text, std::string& error, const SceneFileProgress& progress) {
    makeCurrent();
    SceneDocument doc;
    const SceneFileProgress reading = [&](double done) { progress(kReadingShare * done); };
    if (!parseScene(std::move(text), doc, error, progress ? reading : SceneFileProgress{})) return false;
    const SceneFileProgress instances = [&](double done) { progress(kReadingShare + (1.0 - kReadingShare) * done); };
    loadSceneDocument(doc, progress ? instances : SceneFileProgress{});
    return true;
}

void Host::loadSceneDocument(SceneDocument& doc, const SceneFileProgress& progress) {
    Impl& h = *impl_;
    h.destroyAllInstances();
    h.scene = std::move(doc.scene);
    h.installSceneObserver();
    h.warnings.clear();
    const EnvelopeId fileEnvelopeLimit = h.scene.envelopeIdLimit();
    // The instances of each item and server so far: the load makes them one at a time, in order.
    std::map<std::pair<ItemId, std::string>, std::size_t> made;
    for (std::size_t done = 0; done < doc.instances.size(); ++done) {
        if (progress) progress(static_cast<double>(done) / static_cast<double>(doc.instances.size()));
        StoredInstance& stored = doc.instances[done];
        const std::size_t place = ++made[{stored.item, stored.serverName}];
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
        HostInstance created = records ? records->inst.create(&h, toHostItem(kept.item), &createError) : nullptr;
        if (created == nullptr) {
            h.warnings.push_back("\"" + h.scene.name(kept.item) + "\": " + kept.serverName + " could not be created" +
                                 (!why.empty() ? ": " + why : (createError ? std::string(": ") + createError : "")) +
                                 "; its data is kept");
            continue;
        }
        kept.records = records;
        kept.instance = created;
        if (records->inst.load != nullptr) {
            StreamReader reader{&kept.stored, 0};
            const HostLoadState state = makeLoadState(reader);
            h.loading = Impl::LoadingInstance{instanceLabel(h, kept, place), fileEnvelopeLimit};
            HostError e = records->inst.load(created, &state);
            h.loading.reset();
            if (e != nullptr) {
                h.warnings.push_back("\"" + h.scene.name(kept.item) + "\": " + kept.serverName + " load: " + e +
                                     "; its data is kept");
                // The instance that refused its data goes; the data stays stored, to be saved
                // back unchanged, as for a server the host does not have.
                h.destroyInstance(kept);
                continue;
            }
        }
        for (StreamValue& value : kept.stored) {
            value.keys.clear();
            value.keys.shrink_to_fit();
        }
        kept.loadedOutline = std::move(kept.stored);
        kept.stored.clear();
    }
    h.resetEvaluation();
}

bool Host::loadSceneFile(const std::string& path, std::string& error) {
    makeCurrent();
    SceneText text;
    if (!readSceneText(path, text, error)) return false;
    if (!loadSceneText(std::move(text), error)) {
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
    std::string written;
    if (!saveScene(
            [&](std::string_view piece) {
                written.append(piece);
                return true;
            },
            error)) {
        return false;
    }
    text = std::move(written);
    return true;
}

bool Host::saveScene(const SceneTextSink& sink, std::string& error) { return saveScene(sink, error, {}); }

bool Host::saveScene(const SceneTextSink& sink, std::string& error, const SceneFileProgress& progress) {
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
        if (rec.records == nullptr) {
            // Data kept for a server the host does not have is written from where it is kept.
            s.kept = &rec.stored;
        } else if (!saveInstanceData(id, s.data, why)) {
            error = "\"" + impl_->scene.name(rec.item) + "\": " + rec.serverName + " save: " + why;
            return false;
        }
        stored.push_back(std::move(s));
    }
    // What the loader would refuse is not written at all: past that size the rest is only
    // counted, for the message.
    const std::uint64_t limit = sceneFileByteLimit();
    bool sinkRefused = false;
    const std::uint64_t size = writeScene(impl_->scene, stored, sink, limit, sinkRefused, progress);
    if (sinkRefused) {
        error.clear();
        return false;
    }
    if (size > limit) {
        error = "the scene file would be " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                " a scene file may hold";
        return false;
    }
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
