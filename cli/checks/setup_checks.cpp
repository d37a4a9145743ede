/*
 * Compares how the scene's drivers are actually connected with how the solver's outputs are meant
 * to drive the limb, and turns each difference into a finding. instanceSetup gathers one
 * instance's settings, limb chain and binding diagnosis into a record; setupFindings takes all the
 * records, indexes the scene's drivers once by source envelope and shares that index between the
 * instances. Channel and wiring checks run only for an instance whose channel group was found,
 * settings checks for every instance. Findings are only appended, so within an instance they come
 * as binding, shared group, inputs, wiring, settings.
 */
#include "cli/checks/setup_checks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "cli/session/driver_sources.h"
#include "cli/text/name_text.h"
#include "cli/text/number_text.h"
#include "cli/session/solver_channel_set.h"

namespace qm_cli {

namespace {

// Offsets are compared with this much room, relative to the rest length they stand for.
constexpr double kOffsetTolerance = 1e-6;

struct DrivenChannel {
    standin::ItemId item = standin::kNone;
    standin::Param param = standin::Param::Position;
    int component = 0;
    // Points at the driver the scene returned, not at a copy, so the index must not outlive a
    // change to the scene's drivers; setupFindings builds and drops it within one call.
    const standin::Driver* driver = nullptr;
};

// The parameter channels of the scene that follow each envelope, every list in the scene's item
// order. Made in one pass for all the instances: a pass per output of each instance would cost
// instances × items.
using DrivenChannels = std::unordered_map<standin::EnvelopeId, std::vector<DrivenChannel>>;

// One envelope may drive several channels, so each key holds a list. An envelope that nothing
// follows has no entry at all, which callers must treat as an empty list.
DrivenChannels channelsDrivenByEnvelope(const standin::Scene& scene) {
    DrivenChannels driven;
    for (const standin::ItemId item : scene.items()) {
        for (int p = 0; p < standin::kParamCount; ++p) {
            const auto param = static_cast<standin::Param>(p);
            for (int c = 0; c < 3; ++c) {
                const standin::Driver* driver = scene.driver(item, param, c);
                if (driver == nullptr) continue;
                // A driver whose source does not resolve stays out of the index, as there is no
                // envelope to file it under; checkWiring picks up those on the limb through
                // lostDrivers.
                if (const standin::EnvelopeId source = scene.driverSource(item, param, c); source != standin::kNone)
                    driven[source].push_back({item, param, c, driver});
            }
        }
    }
    return driven;
}

// The bone channel each output is meant for, and the offset that puts the bone at rest.
struct Wiring {
    SolverChannel output;
    standin::ItemId item;
    standin::Param param;
    int component;
    double offset;
    const char* why;
};

// The items are only fit for comparison when chain.complete holds, but the output and the reason
// text can be used either way. With len0 = 2 and len1 = 1.5, the middle bone's position component
// 2 is expected at offset 2 and the end item's at 1.5, while both rotations expect 0. The order of
// the rows is the order in which outputs are checked.
std::vector<Wiring> expectedWiring(const LimbChain& chain) {
    return {
        {SolverChannel::AngleArm1, chain.upper, standin::Param::Rotation, 1, 0.0, "the upper bone's turn"},
        {SolverChannel::AngleArm2, chain.middle, standin::Param::Rotation, 1, 0.0, "the middle bone's bend"},
        {SolverChannel::ZPosArm2, chain.middle, standin::Param::Position, 2, chain.len0,
         "the upper bone's rest length, which the middle bone sits at"},
        {SolverChannel::ZPosArm3, chain.end, standin::Param::Position, 2, chain.len1,
         "the middle bone's rest length, which the end item sits at"},
    };
}

// Works in two passes: first the limb's drivers that follow nothing, then each output with the
// channels that follow it. The second pass needs the list from the first to tell an output nobody
// wired from one whose driver lost its source.
void checkWiring(const standin::Scene& scene, const InstanceSetup& setup, const SolverChannelSet& channels,
                 const DrivenChannels& drivenBy, std::vector<RigFinding>& findings) {
    // Lets the lookup below bind a reference in both cases; a temporary empty list there would
    // make the conditional expression copy the found list.
    static const std::vector<DrivenChannel> kNothing;
    const std::string label = instanceLabel(setup.instance);
    // The limb's drivers that follow nothing, each a finding that names it; an output they were
    // meant to follow needs no finding of its own.
    std::vector<standin::ItemId> items;
    // An incomplete chain still has its drivers checked on the bones that were found.
    for (const standin::ItemId item : {setup.chain.upper, setup.chain.middle, setup.chain.end})
        if (item != standin::kNone) items.push_back(item);
    const std::vector<LostDriver> lost = lostDrivers(scene, items);
    // Matches by the channel name the driver asks for, or by the place it sits on. The name also
    // works for an incomplete chain; the place needs a complete one.
    const auto meantFor = [&](const LostDriver& d, const Wiring& w) {
        return d.driver->source.channel == solverChannelName(w.output) ||
               (setup.chain.complete && d.item == w.item && d.param == w.param && d.component == w.component);
    };
    const std::vector<Wiring> wirings = expectedWiring(setup.chain);
    for (const LostDriver& d : lost) {
        std::string note;
        for (const Wiring& w : wirings)
            if (setup.chain.complete && d.item == w.item && d.param == w.param && d.component == w.component)
                note = std::string(", where the solver means \"") + solverChannelName(w.output) + "\" to drive it";
        // RigFinding is filled by position: the two empty braces after the label are the from and
        // to times, which set-up findings do not have, and the last one holds the values.
        findings.push_back({"driver-source", label, {}, {}, lostDriverText(scene, d, note), {}});
    }
    for (const Wiring& wiring : wirings) {
        const standin::EnvelopeId envelope = channels[wiring.output];
        // checkInputs has already reported this output as a missing channel.
        if (envelope == standin::kNone) continue;
        const char* name = solverChannelName(wiring.output);
        const auto found = drivenBy.find(envelope);
        const std::vector<DrivenChannel>& driven = found == drivenBy.end() ? kNothing : found->second;
        // Only an output with no follower is excused by a lost driver; one that still drives
        // something goes on to the checks below.
        if (driven.empty() &&
            std::any_of(lost.begin(), lost.end(), [&](const LostDriver& d) { return meantFor(d, wiring); }))
            continue;
        if (driven.empty()) {
            findings.push_back(
                {"unwired-output",
                 label,
                 {},
                 {},
                 std::string("\"") + name + "\" drives no bone channel; the solver means it for " +
                     (setup.chain.complete ? channelText(scene, wiring.item, wiring.param, wiring.component)
                                           : std::string(wiring.why)),
                 {}});
            continue;
        }
        // Without the whole chain there is no bone to compare with, so it is enough that the
        // output drives something.
        if (!setup.chain.complete) continue;
        // Each follower is judged alone: an output that drives its own bone and a second channel
        // gives a finding for the second only.
        for (const DrivenChannel& d : driven) {
            const std::string target = channelText(scene, d.item, d.param, d.component);
            if (d.item != wiring.item || d.param != wiring.param || d.component != wiring.component) {
                findings.push_back({"driver-target",
                                    label,
                                    {},
                                    {},
                                    std::string("\"") + name + "\" drives " + target + "; the solver means it for " +
                                        channelText(scene, wiring.item, wiring.param, wiring.component),
                                    {}});
                // The expected offset belongs to another channel, so offset and factor say nothing
                // about this one.
                continue;
            }
            // The room grows with the length but never falls below 1e-6: an expected offset of 250
            // allows 2.5e-4, while 0.4 or 0 allows 1e-6.
            const double room = kOffsetTolerance * std::max(1.0, std::fabs(wiring.offset));
            // Written as a negated "within room" so that a NaN offset, for which the comparison is
            // false, is reported too.
            if (!(std::fabs(d.driver->offset - wiring.offset) <= room)) {
                findings.push_back({"driver-offset",
                                    label,
                                    {},
                                    {},
                                    target + " follows \"" + name + "\" with offset " + shortest(d.driver->offset) +
                                        "; it should be " + shortest(wiring.offset) + ", " + wiring.why,
                                    {{"offset", d.driver->offset}, {"expected", wiring.offset}}});
            }
            // Compared exactly, unlike the offset, and independently of it, so one channel can
            // give both findings.
            if (d.driver->factor != 1.0) {
                findings.push_back({"driver-factor",
                                    label,
                                    {},
                                    {},
                                    target + " follows \"" + name + "\" with factor " + shortest(d.driver->factor) +
                                        "; the solver's values are meant as they are (factor 1)",
                                    {{"factor", d.driver->factor}}});
            }
        }
    }
}

// Reports every absent channel of the group, but looks for keys only on the two inputs IKFKBlend
// and Stretch. The index doubles as the enum value, so SolverChannel must run from 0 without gaps
// in the order of channels.envelopes.
void checkInputs(const standin::Scene& scene, const InstanceSetup& setup, const SolverChannelSet& channels,
                 std::vector<RigFinding>& findings) {
    const std::string label = instanceLabel(setup.instance);
    for (std::size_t i = 0; i < kSolverChannelCount; ++i) {
        const auto channel = static_cast<SolverChannel>(i);
        const char* name = solverChannelName(channel);
        const standin::EnvelopeId envelope = channels.envelopes[i];
        if (envelope == standin::kNone) {
            findings.push_back({"missing-channel",
                                label,
                                {},
                                {},
                                std::string("the channel group has no \"") + name +
                                    "\" channel, and the solver does not make one while the group exists",
                                {}});
            continue;
        }
        // CtrlRotConst is kept and saved, not read: keys or none change nothing.
        if (channel != SolverChannel::IKFKBlend && channel != SolverChannel::Stretch) continue;
        if (scene.keyCount(envelope) > 0) continue;
        // With no keys the value does not depend on time, so time 0 stands for all of them.
        const double value = scene.envelopeValue(envelope, 0.0);
        findings.push_back({"unkeyed-input",
                            label,
                            {},
                            {},
                            std::string("the input \"") + name + "\" has no keys, so it reads " + shortest(value) +
                                " at every time" +
                                (channel == SolverChannel::Stretch ? " (1 keeps the bones at their rest length)"
                                                                   : " (0 aims the root, 1 keeps its own rotation)"),
                            {{"value", value}}});
    }
}

void checkSettings(const InstanceSetup& setup, std::vector<RigFinding>& findings) {
    const std::string label = instanceLabel(setup.instance);
    for (const DroppedSetting& dropped : setup.dropped)
        findings.push_back(
            {"setting-not-finite", label, {}, {}, droppedSettingText(dropped), {{dropped.field, dropped.kept}}});
    // The braced list needs both pairs to be of one type, so a setting of a different number type
    // would not compile here without a cast.
    for (const auto& [name, value] :
         {std::pair{"autoStretch", setup.settings.autoStretch}, std::pair{"maxStretch", setup.settings.maxStretch}}) {
        // The ends 0 and 1 pass, 1.2 is reported, and so is NaN, because it fails both
        // comparisons.
        if (value >= 0.0 && value <= 1.0) continue;
        findings.push_back(
            {"setting-range",
             label,
             {},
             {},
             std::string(name) + " is " + shortest(value) + ", outside 0 to 1, the range the options panel names",
             {{name, value}}});
    }
}

// The end item and the controller are named whenever they were found, even if the instance is not
// bound, so the line shows how far the search got.
std::string summaryLine(const InstanceSetup& setup, const standin::Scene& scene) {
    std::string line = escapedName(instanceLabel(setup.instance)) + ": ";
    line += setup.binding.bound ? "bound" : "not bound (" + setup.binding.reason + ")";
    if (setup.chain.end != standin::kNone)
        line += "; end item " + quotedName(scene.name(setup.chain.end)) + ", " + setup.binding.endRule;
    if (setup.chain.controller != standin::kNone)
        line += "; controller " + quotedName(scene.name(setup.chain.controller)) + ", " + setup.binding.controllerRule;
    return line;
}

}  // namespace

InstanceSetup instanceSetup(standin::Host& host, const HandlerInstance& instance, const InstanceSettings& stored) {
    const standin::Scene& scene = host.scene();
    InstanceSetup setup;
    setup.instance = instance;
    // Falls back on the block from the scene file when the instance's present settings cannot be
    // read.
    setup.settings = readInstanceSettings(host, instance.id).value_or(stored);
    setup.dropped = droppedSettings(host, instance.id);
    setup.chain = limbChainOf(host, instance.id, instance.item);
    // Takes the stored block, not setup.settings: those are the values after binding, while the
    // diagnosis starts from what the file gave.
    setup.binding = diagnoseBinding(host, setup.chain, stored);
    if (setup.chain.end != standin::kNone) setup.endName = scene.name(setup.chain.end);
    if (setup.chain.controller != standin::kNone) setup.controllerName = scene.name(setup.chain.controller);
    // Reads the instance, chain and binding filled in above, so it has to come after them.
    setup.summary = summaryLine(setup, scene);
    return setup;
}

std::vector<RigFinding> setupFindings(const standin::Host& host, const std::vector<InstanceSetup>& setups) {
    const standin::Scene& scene = host.scene();
    std::vector<RigFinding> findings;
    const DrivenChannels drivenBy = channelsDrivenByEnvelope(scene);
    // The first instance of each channel group, for those that share one.
    std::unordered_map<standin::GroupId, std::size_t> firstOfGroup;
    for (std::size_t k = 0; k < setups.size(); ++k) {
        const InstanceSetup& setup = setups[k];
        const std::string label = instanceLabel(setup.instance);
        // An unbound instance still goes through the checks below, which limit themselves where
        // its chain is incomplete.
        if (!setup.binding.bound) findings.push_back({"unbound", label, {}, {}, setup.binding.reason, {}});
        const SolverChannelSet channels = findSolverChannels(scene, setup.instance.item);
        if (channels.group != standin::kNone) {
            // try_emplace keeps the first index and leaves it alone afterwards: if instances 0, 1
            // and 2 share a group, 1 and 2 each get a finding that names 0, and 0 gets none.
            if (const auto [first, isFirst] = firstOfGroup.try_emplace(channels.group, k); !isFirst) {
                findings.push_back({"shared-group",
                                    label,
                                    {},
                                    {},
                                    "shares its channel group with " +
                                        quotedName(instanceLabel(setups[first->second].instance)) +
                                        ": both write the same output envelopes",
                                    {}});
            }
            checkInputs(scene, setup, channels, findings);
            checkWiring(scene, setup, channels, drivenBy, findings);
        }
        // Needs no channel group, so it stands outside the condition above.
        checkSettings(setup, findings);
    }
    return findings;
}

}  // namespace qm_cli
