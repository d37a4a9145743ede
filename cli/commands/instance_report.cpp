/*
 * Describes one handler instance in two forms, as labelled lines for a terminal and as a JSON
 * object. Both forms draw on the same three lookups, each made afresh on a call: the limb chain
 * below the root, the solver's channel group in the scene and the settings stored with the
 * instance. A part that is missing does not stop the report; the lines say so in words and the
 * JSON mostly holds null. The caller supplies whether the channel group existed earlier, since the
 * scene as it stands cannot tell that.
 */
#include "cli/commands/instance_report.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/session/instance_settings.h"
#include "cli/session/limb_chain.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "cli/session/solver_channel_set.h"
#include "record/product_names.h"

namespace qm_cli {

namespace {

// A missing item gives none without quotes, so it cannot be confused with an item that is named
// "none".
std::string quoted(const standin::Scene& scene, standin::ItemId item) {
    if (item == standin::kNone) return "none";
    return quotedName(scene.name(item));
}

// The end bone's generation below the root; the chain from the root to the end item has this many links.
constexpr int kEndGeneration = qm::kEndBoneGeneration;
static_assert(kEndGeneration == 3, "the texts below say \"three generations\"");

Json nameOrNull(const standin::Scene& scene, standin::ItemId item) {
    return item == standin::kNone ? Json(nullptr) : Json(scene.name(item));
}

// The settings travel as single-precision floats: show the shortest text of that float.
std::string floatText(double value) {
    // to_chars writes no closing zero, so the string is built from the end it returns. Narrowing
    // first matters: 0.1 kept as a float and widened again is 0.10000000149..., yet is shown as
    // 0.1.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return std::string(text, result.ptr);
}

// Climbs from the group to the top and puts each parent in front, so a group b inside a gives a/b.
// With no group the path is empty.
std::string groupPath(const standin::Scene& scene, standin::GroupId group) {
    std::string path;
    for (standin::GroupId g = group; g != standin::kNone; g = scene.groupParent(g))
        path = path.empty() ? scene.groupName(g) : scene.groupName(g) + "/" + path;
    return path;
}

void line(const char* label, const std::string& text) { std::printf("  %-13s %s\n", label, text.c_str()); }

// The items from the root (or as far up as three generations reach) down to the end item.
std::string chainText(const standin::Scene& scene, const LimbChain& chain) {
    if (chain.end == standin::kNone) return "none: no end item";
    // The text grows at its front while the walk climbs, so it reads from the top down: A > B > C
    // > D for an end item D. The walk ends at the root, at an item without a parent or after three
    // steps, whichever comes first.
    std::string text = quoted(scene, chain.end);
    standin::ItemId item = chain.end;
    int generations = 0;
    while (generations < kEndGeneration) {
        item = scene.parent(item);
        if (item == standin::kNone) break;
        ++generations;
        text = quoted(scene, item) + " > " + text;
        if (item == chain.root) break;
    }
    // Three steps that end exactly at the root leave a missing bone length as the reason for an
    // incomplete chain. The remaining cases are a root met too early, a root not met at all and a
    // parent that ran out.
    if (chain.complete) return text + " (complete)";
    if (item == chain.root && generations == kEndGeneration) return text + " (incomplete: a limb bone has no length)";
    return text + " (incomplete: the end item is not three generations below the root)";
}

// The lengths are read only from a complete chain; the first belongs to the upper bone and the
// second to the middle one.
std::string restLengthText(const standin::Scene& scene, const LimbChain& chain) {
    if (!chain.complete) return "none: the chain is incomplete";
    return shortest(chain.len0) + " (" + quoted(scene, chain.upper) + ") and " + shortest(chain.len1) + " (" +
           quoted(scene, chain.middle) + "), " + readable(chain.restLength()) + " together";
}

}  // namespace

// Names may hold bytes that are not valid UTF-8, on which dump would throw by default; with
// replace they become the replacement character. Other text outside ASCII is written as it is, not
// as escapes.
std::string jsonText(const Json& json) { return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

Json instanceReportJson(standin::Host& host, standin::InstanceId instance, standin::ItemId root, bool groupExisted) {
    const standin::Scene& scene = host.scene();
    const LimbChain chain = limbChainOf(host, instance, root);
    Json chainItems = Json::array();
    if (chain.end != standin::kNone) {
        // From the root (or as far up as three generations reach) down to the end item.
        standin::ItemId item = chain.end;
        chainItems.push_back(scene.name(item));
        // The same climb as in chainText, inserting at the front to get the order from the top
        // down. An incomplete chain still lists the items that were met, and only a missing end
        // item leaves the array empty.
        for (int generations = 0; generations < kEndGeneration; ++generations) {
            item = scene.parent(item);
            if (item == standin::kNone) break;
            chainItems.insert(chainItems.begin(), scene.name(item));
            if (item == chain.root) break;
        }
    }
    Json report{
        {"endItem", nameOrNull(scene, chain.end)},
        {"controller", nameOrNull(scene, chain.controller)},
        {"chain", chainItems},
        {"chainComplete", chain.complete},
        {"restLengths", chain.complete ? Json::array({chain.len0, chain.len1}) : Json(nullptr)},
    };
    const SolverChannelSet channels = findSolverChannels(scene, root);
    if (channels.group == standin::kNone) {
        report["channelGroup"] = nullptr;
    } else {
        // Each channel gets a true or false entry, so a reader can tell a missing channel from one
        // it does not know of.
        Json present = Json::object();
        for (std::size_t i = 0; i < kSolverChannelCount; ++i)
            present[solverChannelName(static_cast<SolverChannel>(i))] = channels.envelopes[i] != standin::kNone;
        report["channelGroup"] = {
            {"path", groupPath(scene, channels.group)}, {"created", !groupExisted}, {"channels", present}};
    }
    // The result is empty when the instance's settings cannot be read; the three members are then
    // null but stay in the document.
    const auto settings = readInstanceSettings(host, instance);
    report["autoStretch"] = settings ? Json(settings->autoStretch) : Json(nullptr);
    report["maxStretch"] = settings ? Json(settings->maxStretch) : Json(nullptr);
    report["smoothHandover"] = settings ? Json(settings->smoothHandover) : Json(nullptr);
    return report;
}

// Prints the lines in a fixed order: items, chain, lengths, channels, settings.
void printInstanceReport(standin::Host& host, standin::InstanceId instance, standin::ItemId root, bool groupExisted) {
    const standin::Scene& scene = host.scene();
    const LimbChain chain = limbChainOf(host, instance, root);
    line("end item", quoted(scene, chain.end));
    line("controller", quoted(scene, chain.controller));
    line("chain", chainText(scene, chain));
    line("rest lengths", restLengthText(scene, chain));

    const SolverChannelSet channels = findSolverChannels(scene, root);
    if (channels.group == standin::kNone) {
        line("channels", "none: the rig is not bound yet");
    } else {
        std::string names;
        for (std::size_t i = 0; i < kSolverChannelCount; ++i) {
            const char* name = solverChannelName(static_cast<SolverChannel>(i));
            if (!names.empty()) names += ' ';
            // A channel without an envelope stays in the list, in brackets and marked as missing,
            // so a partly bound rig is visible.
            names += channels.envelopes[i] != standin::kNone ? name : std::string("(") + name + " missing)";
        }
        line("channels",
             escapedName(groupPath(scene, channels.group)) + (groupExisted ? " (found)" : " (created)") + ": " + names);
    }

    if (const auto settings = readInstanceSettings(host, instance)) {
        line("autoStretch", floatText(settings->autoStretch));
        line("maxStretch", floatText(settings->maxStretch));
        line("hand-over", settings->smoothHandover ? "smooth (Smooth Hand-over on)" : "default");
    } else {
        line("settings", "unknown: the instance saves no data block");
    }
}

}  // namespace qm_cli
