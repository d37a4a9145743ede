#include "support/plugin_host.h"

namespace qm_test {

const char* builtPluginPath() { return QM_PLUGIN_PATH; }

bool loadBuiltPlugin(standin::Host& host, std::string& error) { return host.loadPlugin(builtPluginPath(), error); }

standin::InstanceId applyHandler(standin::Host& host, standin::ItemId item, std::string& error, const char* server) {
    return host.applyHandler(item, server, error);
}

// Clears the selection and also tells the host not to select the item, so the handler is applied
// with nothing selected.
standin::InstanceId applyUnselected(standin::Host& host, standin::ItemId item, std::string& error) {
    host.scene().clearSelection();
    return host.applyHandler(item, kServerName, error, /*selectItemFirst=*/false);
}

// Null when the host does not know the instance or it is no longer live, so callers check before
// using it.
HostInstance pluginInstance(const standin::Host& host, standin::InstanceId instance) {
    standin::InstanceInfo info;
    if (!host.instanceInfo(instance, info) || !info.live) return nullptr;
    return info.instance;
}

standin::DataStream savedBlock(standin::Host& host, standin::InstanceId instance) {
    standin::DataStream block;
    std::string error;
    // A failed save gives an empty block, whatever was written before the failure. The error text
    // is dropped; callers see the failure by the block's size.
    if (!host.saveInstanceData(instance, block, error)) block.clear();
    return block;
}

bool savedStretch(standin::Host& host, standin::InstanceId instance, StretchSettings& out) {
    const standin::DataStream block = savedBlock(host, instance);
    // The size is checked before the fixed positions are read, so they stay in range. On false,
    // out keeps its values.
    if (block.size() != qm::kInstanceBlockLayout.size()) return false;
    out.autoStretch = block[kBlockAutoStretch].number;
    out.maxStretch = block[kBlockMaxStretch].number;
    return true;
}

bool loadStretch(standin::Host& host, standin::InstanceId instance, float autoStretch, float maxStretch,
                 std::string& error) {
    // Starts from the instance's own block, so entries other than the four replaced below go back
    // as they were saved.
    standin::DataStream block = savedBlock(host, instance);
    if (block.size() != qm::kInstanceBlockLayout.size()) {
        error = "the instance's block could not be saved";
        return false;
    }
    // Empty names keep what the instance refers to.
    block[kBlockController] = standin::StreamValue::makeText("");
    block[kBlockEnd] = standin::StreamValue::makeText("");
    block[kBlockAutoStretch] = standin::StreamValue::makeFloat(autoStretch);
    block[kBlockMaxStretch] = standin::StreamValue::makeFloat(maxStretch);
    return host.loadInstanceData(instance, block, error);
}

standin::GroupId solverGroup(const standin::Scene& scene, standin::ItemId root) {
    return scene.findGroup(scene.itemGroup(root), kSolverGroup);
}

// Collects each matching group directly under the root's own group, so a test can tell one solver
// group from two.
std::vector<standin::GroupId> solverGroups(const standin::Scene& scene, standin::ItemId root) {
    std::vector<standin::GroupId> found;
    const standin::GroupId own = scene.itemGroup(root);
    for (standin::GroupId g = scene.nextGroup(own, standin::kNone); g != standin::kNone; g = scene.nextGroup(own, g)) {
        if (scene.groupName(g) == kSolverGroup) found.push_back(g);
    }
    return found;
}

standin::EnvelopeId solverEnvelope(const standin::Scene& scene, standin::ItemId root, std::string_view name) {
    const standin::GroupId group = solverGroup(scene, root);
    // Without the solver's group there is nothing to search, and the answer is kNone.
    return group == standin::kNone ? standin::kNone : scene.findEnvelope(group, std::string(name));
}

// The names come in the order the scene walks the envelopes; kNone both starts the walk and ends
// it.
std::vector<std::string> envelopeNames(const standin::Scene& scene, standin::GroupId group) {
    std::vector<std::string> names;
    for (standin::EnvelopeId e = scene.nextEnvelope(group, standin::kNone); e != standin::kNone;
         e = scene.nextEnvelope(group, e)) {
        names.push_back(scene.envelopeName(e));
    }
    return names;
}

}  // namespace qm_test
