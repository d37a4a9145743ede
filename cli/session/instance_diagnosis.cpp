/*
 * Words the reasons why a handler instance did nothing, working from what the host reports about
 * it. idleReasons checks the controller, then the chain of bones, then the solver's channels, and
 * stops early where the later checks would add nothing useful. noKeysReason is for an instance
 * that passed those checks, and blockLayoutProblem compares the data the instance was loaded with
 * against the handler's layout. They hand back text and leave the printing to the caller.
 */
#include "cli/session/instance_diagnosis.h"

#include <cmath>

#include "cli/session/instance_settings.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "cli/session/solver_channel_set.h"
#include "record/product_names.h"

namespace qm_cli {

namespace {

// The handler leaves bones shorter than this unbound.
using qm::kShortestBone;
static_assert(qm::kEndBoneGeneration == 3, "the texts below say \"three generations\"");

// Constexpr so that the static_assert in blockLayoutProblem can count the layout's values at build
// time.
constexpr std::size_t kindCount(qm::BlockValueKind kind) {
    std::size_t count = 0;
    for (const qm::BlockValueKind k : qm::kInstanceBlockLayout)
        count += k == kind ? 1 : 0;
    return count;
}

std::string quoted(const std::string& text) { return quotedName(text); }

std::string nameOf(const standin::Scene& scene, standin::ItemId item) { return quoted(scene.name(item)); }

// Why no controller is set: the stored name matched nothing, or the default rule found nothing.
std::string noControllerReason(standin::Host& host, const HandlerInstance& instance, const std::string& endName) {
    // Without loaded data an empty stream stands in, so both stored names read as empty and the
    // reason comes from the default rule.
    const standin::DataStream stored = host.loadedDataOutline(instance.id).value_or(standin::DataStream{});
    const auto storedText = [&](std::size_t i) {
        // The block comes from a scene file and may be short or hold other kinds, so both the
        // index and the kind are checked before the text is used.
        return i < stored.size() && stored[i].kind == standin::StreamValue::Kind::Text ? stored[i].text : std::string();
    };
    // Stored names are used only as a pair.
    const std::string storedController = storedText(qm::blockPosition::kControllerName);
    if (!storedController.empty() && !storedText(qm::blockPosition::kEndName).empty())
        return "no controller: the stored controller name " + quoted(storedController) + " matched no item";
    if (endName.empty())
        return "no controller: the default rule found no end bone three generations below " +
               quoted(instance.itemName) + ", so it had no name to look for";
    const std::string found = "no controller: the default rule found no item named " +
                              quoted(endName + qm::kControllerSuffix) +
                              " where it looks, below the topmost ancestor of the first selected item";
    // The options command opens the item's first instance; a pick there would change that one.
    if (instance.indexOnItem > 0)
        return found + " (quellomark options opens only the first instance on " + quoted(instance.itemName) +
               "; give this one the controller's and the end item's names, the first two values of its data block)";
    return found + " (pick one with quellomark options --item " + quoted(instance.itemName) + " 'pick:Items:NAME' ok)";
}

// Why the chain from the root to the end item does not check out, or empty when it does.
std::string chainReason(const standin::Scene& scene, standin::ItemId root, standin::ItemId end) {
    if (end == standin::kNone) return "the chain check failed: there is no end item";
    // Walks up from the end item: its parent is the middle bone, the next the upper bone, and the
    // one above that must be root. Root > Upper > Middle > End passes; one bone more or less in
    // between fails. The kNone tests stop the walk when the ancestors run out.
    const standin::ItemId middle = scene.parent(end);
    const standin::ItemId upper = middle == standin::kNone ? standin::kNone : scene.parent(middle);
    if (upper == standin::kNone || scene.parent(upper) != root)
        return "the chain check failed: the end item " + nameOf(scene, end) + " is not three generations below " +
               nameOf(scene, root);
    for (const standin::ItemId bone : {upper, middle}) {
        const double length = scene.restLength(bone);
        // Written as a negated comparison so that a NaN length fails too; a plain "less than"
        // would let it through. The absolute value lets negative rest lengths count by their size.
        if (!(std::fabs(length) >= kShortestBone))
            return "the chain check failed: the limb bone " + nameOf(scene, bone) + " has the rest length " +
                   shortest(length) + ", shorter than " + shortest(kShortestBone);
    }
    return {};
}

}  // namespace

std::vector<std::string> idleReasons(standin::Host& host, const HandlerInstance& instance) {
    const standin::Scene& scene = host.scene();
    std::vector<std::string> reasons;
    const std::vector<standin::ItemId> used = host.usedItems(instance.id);
    // The first used item is the controller and the second the end item. The list may be shorter
    // than that, so each read checks its size.
    const standin::ItemId controller = used.empty() ? standin::kNone : used[0];
    if (controller == standin::kNone) {
        const auto settings = readInstanceSettings(host, instance.id);
        reasons.push_back(noControllerReason(host, instance, settings ? settings->endName : std::string()));
        // Without a controller this one reason is enough; the chain and the channels are not
        // looked at.
        return reasons;
    }
    const standin::ItemId end = used.size() > 1 ? used[1] : standin::kNone;
    // Unlike a missing controller, a failed chain does not end the search: channels missing from
    // an existing group are still reported.
    if (std::string chain = chainReason(scene, instance.item, end); !chain.empty()) reasons.push_back(chain);

    const SolverChannelSet channels = findSolverChannels(scene, instance.item);
    if (channels.group == standin::kNone) {
        // A missing group is mentioned only when the chain checked out; otherwise the chain's
        // reason stands alone.
        if (reasons.empty()) reasons.push_back("channels missing: the group \"" + std::string(kSolverGroupName) + "\"");
        return reasons;
    }
    std::string missing;
    for (std::size_t i = 0; i < kSolverChannelCount; ++i) {
        // Gathers the absent channels into one comma-separated list, so that several of them still
        // make a single reason.
        if (channels.envelopes[i] != standin::kNone) continue;
        missing += missing.empty() ? "" : ", ";
        missing += solverChannelName(static_cast<SolverChannel>(i));
    }
    if (!missing.empty())
        reasons.push_back("channels missing from its group \"" + std::string(kSolverGroupName) + "\": " + missing);
    return reasons;
}

std::string noKeysReason(standin::Host& host, const HandlerInstance& instance, const std::vector<double>& times) {
    const std::vector<standin::ItemId> used = host.usedItems(instance.id);
    if (!used.empty() && used[0] != standin::kNone) {
        for (const double time : times) {
            const standin::Vec3 p = host.worldPosition(used[0], time);
            // One component that is NaN or infinite is enough. The times are tried in the order
            // given and the search stops at the first bad one, which is the time the message
            // names.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return "it wrote no keys: the controller " + nameOf(host.scene(), used[0]) +
                       " has no finite position (at " + shortest(time) + " s first)";
        }
    }
    return "it wrote no keys in the run";
}

std::string blockLayoutProblem(standin::Host& host, const HandlerInstance& instance) {
    using Kind = standin::StreamValue::Kind;
    const auto outline = host.loadedDataOutline(instance.id);
    standin::InstanceInfo info;
    if (!outline || !host.instanceInfo(instance.id, info) || !info.live) return {};
    const standin::DataStream& stored = *outline;
    constexpr std::size_t kValues = qm::kInstanceBlockLayout.size();
    // Indexed by the numeric value of Kind, so the order here must match the order of that enum.
    const char* kindNames[] = {"a text", "a float", "an envelope"};
    const auto layout = "two names, two floats, three envelopes";
    // The layout is spelled out by hand in the text above; these counts break the build if the
    // layout changes and the words do not.
    static_assert(kindCount(qm::BlockValueKind::text) == 2 && kindCount(qm::BlockValueKind::singleFloat) == 2 &&
                      kindCount(qm::BlockValueKind::envelope) == 3,
                  "the layout's words above");
    // The size is settled before the loop below, which reads the values without a bounds check. A
    // block with the smooth handover value at its end is longer than the layout and still
    // accepted.
    if (stored.size() != kValues && !isSmoothHandoverOn(stored))
        return "its data block holds " + std::to_string(stored.size()) + " value" + (stored.size() == 1 ? "" : "s") +
               " where the handler stores " + std::to_string(kValues) + " (" + layout +
               "); what is missing keeps its default";
    // Only the first mismatch is reported, counted from one: a text at index 2, where a float
    // belongs, gives "value 3 of its data block is a text where the handler stores a float".
    for (std::size_t i = 0; i < kValues; ++i) {
        const Kind kind = storedValueKind(i);
        if (stored[i].kind != kind)
            return "value " + std::to_string(i + 1) + " of its data block is " +
                   kindNames[static_cast<int>(stored[i].kind)] + " where the handler stores " +
                   kindNames[static_cast<int>(kind)] + " (its block is " + layout + ")";
    }
    return {};
}

}  // namespace qm_cli
