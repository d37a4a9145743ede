/*
 * Ties an instance to the envelopes of its solver group. bindSolverChannels starts at the root
 * item's channel group, searches below it by name and, only when that finds nothing, creates the
 * group with its channels and first keys. Both ways yield one array in the order of
 * kSolverChannelNames, from which the instance's fields are filled. findSolverInputs searches the
 * same way but creates nothing, while createInputEnvelopes makes just the three inputs in a group
 * its caller supplies.
 */
#include "rig/solver_channels.h"

#include <string_view>
#include <vector>

#include "services/service_calls.h"
#include "rig/item_names.h"

namespace qm {

namespace {

// Indices into solverChannelNames.
enum SolverChannel : std::size_t {
    angleArm1,
    angleArm2,
    zPosArm2,
    zPosArm3,
    ikfkBlend,
    ctrlRotConst,
    stretch,
    channelIndexEnd
};
// This checks the count only. The order must be kept in step with kSolverChannelNames by hand, or
// envelopes end up in the wrong fields.
static_assert(channelIndexEnd == kSolverChannelCount);

using SolverEnvelopes = std::array<HostEnvelope, kSolverChannelCount>;

constexpr double kInitialKeyTime = 0.0;
constexpr float kInitialBlend = 0.0f;
constexpr float kInitialStretch = 1.0f;

// Without any of these the host's groups cannot be searched, and a group made anyway could
// stand beside one that exists.
bool canSearchChannels(const HostChannelInfo* channels) noexcept {
    return channels && channels->nextGroup && channels->groupName && channels->nextChannel && channels->channelName &&
           channels->channelEnvelope;
}

// The key entries are not asked for: without them the group is still made, but its first keys may
// be missing.
bool canCreateChannels(const HostEnvelopeFuncs* envelopes) noexcept {
    return envelopes && envelopes->createGroup && envelopes->create;
}

SolverEnvelopes envelopesOfGroup(const HostChannelInfo* channels, HostChanGroup group) noexcept {
    SolverEnvelopes found{};
    for (std::size_t i = 0; i < kSolverChannelCount; ++i) {
        HostChannel channel = findChannel(channels, group, kSolverChannelNames[i]);
        // A missing channel leaves null at its own index, so the others keep their places.
        found[i] = channel ? queryChannelEnvelope(channels, channel) : nullptr;
    }
    return found;
}

SolverEnvelopes createSolverGroup(const HostEnvelopeFuncs* envelopes, HostChanGroup parent) noexcept {
    HostChanGroup group = createGroupIn(envelopes, parent, kSolverGroupName);
    SolverEnvelopes created{};
    for (std::size_t i = 0; i < kSolverChannelCount; ++i) {
        created[i] = createEnvelopeIn(envelopes, group, kSolverChannelNames[i], HOST_ENVELOPE_TYPE_NUMBER);
    }
    // The braces fill SolverInputEnvelopes by position: blend, ctrlRot, stretch.
    writeInitialInputKeys(envelopes, {created[ikfkBlend], created[ctrlRotConst], created[stretch]});
    return created;
}

}  // namespace

HostChanGroup findChannelGroup(const HostChannelInfo* channels, HostChanGroup group, const char* name) noexcept {
    if (name == nullptr) return nullptr;
    // Kept on a list rather than on the call stack, in the order a recursion would take:
    // each subgroup's descendants first, then the subgroup itself.
    struct Level {
        HostChanGroup group;
        HostChanGroup subgroup;  // the subgroup visited last; none before the first
    };
    try {
        std::vector<Level> levels;
        levels.push_back({group, nullptr});
        while (!levels.empty()) {
            Level& level = levels.back();
            HostChanGroup subgroup = queryNextGroup(channels, level.group, level.subgroup);
            if (subgroup != nullptr) {
                // Stored before the push_back, which may move the vector's elements and leave
                // level dangling. The next pass over this level hands it to the host to get the
                // following sibling.
                level.subgroup = subgroup;
                levels.push_back({subgroup, nullptr});
                continue;
            }
            // Copied out because pop_back ends the life of the element that level refers to.
            const HostChanGroup finished = level.group;
            levels.pop_back();
            // With A below the start group and B below A, B is compared first, then A. When the
            // start group itself is popped the list is empty, so it is skipped and the loop ends.
            if (!levels.empty() && nameMatches(queryGroupName(channels, finished), name)) return finished;
        }
    } catch (...) {
        // No memory for a deeper level: the search finds nothing.
    }
    return nullptr;
}

HostChannel findChannel(const HostChannelInfo* channels, HostChanGroup group, const char* name) noexcept {
    if (name == nullptr) return nullptr;
    // A previous channel of null asks for the first one; of two channels with the same name, the
    // one listed first wins.
    for (HostChannel channel = queryNextChannel(channels, group, nullptr); channel != nullptr;
         channel = queryNextChannel(channels, group, channel)) {
        if (nameMatches(queryChannelName(channels, channel), name)) return channel;
    }
    return nullptr;
}

void setOrCreateKey(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope, double time, float value) noexcept {
    // setOrCreate takes a double by reference and passes its address to the host, so the float
    // needs a named double.
    double widened = value;
    KeyWrites(envelopes).setOrCreate(envelope, time, widened);
}

// Blend starts at 0 and stretch at 1, both at time 0; ctrlRot gets no key.
void writeInitialInputKeys(const HostEnvelopeFuncs* envelopes, const SolverInputEnvelopes& inputs) noexcept {
    setOrCreateKey(envelopes, inputs.blend, kInitialKeyTime, kInitialBlend);
    setOrCreateKey(envelopes, inputs.stretch, kInitialKeyTime, kInitialStretch);
}

SolverInputEnvelopes createInputEnvelopes(const HostEnvelopeFuncs* envelopes, HostChanGroup group) noexcept {
    // A braced list is evaluated left to right, so the host creates the channels in this order.
    const SolverInputEnvelopes created{
        createEnvelopeIn(envelopes, group, kSolverChannelNames[ikfkBlend], HOST_ENVELOPE_TYPE_NUMBER),
        createEnvelopeIn(envelopes, group, kSolverChannelNames[ctrlRotConst], HOST_ENVELOPE_TYPE_NUMBER),
        createEnvelopeIn(envelopes, group, kSolverChannelNames[stretch], HOST_ENVELOPE_TYPE_NUMBER)};
    writeInitialInputKeys(envelopes, created);
    return created;
}

bool findSolverInputs(const HostServices& services, HostItem rootItem, SolverInputEnvelopes& found) noexcept {
    if (!canSearchChannels(services.channels)) return false;
    HostChanGroup rootGroup = queryItemChannelGroup(services.items, rootItem);
    if (rootGroup == nullptr) return false;
    HostChanGroup group = findChannelGroup(services.channels, rootGroup, kSolverGroupName);
    if (group == nullptr) return false;
    const SolverEnvelopes bound = envelopesOfGroup(services.channels, group);
    // Written only on success: after a false return the caller's found is unchanged.
    found = {bound[ikfkBlend], bound[ctrlRotConst], bound[stretch]};
    return true;
}

void bindSolverChannels(const HostServices& services, SolverInstance& instance) noexcept {
    // A filled vector marks the instance as bound even if its entries are null: a group without
    // angle channels still gives three entries.
    if (!instance.angleEnvelopes.empty()) return;
    if (!canSearchChannels(services.channels)) return;
    // Without a channel group of its own the root item has nowhere to keep the solver's group;
    // searching from none would reach every top-level group of the scene.
    HostChanGroup rootGroup = queryItemChannelGroup(services.items, instance.rootItem);
    if (rootGroup == nullptr) return;
    try {
        // Reserving before the host is touched means a lack of memory leaves no new group in the
        // scene, and the three-element assigns below fit without allocating in this noexcept
        // function.
        instance.angleEnvelopes.reserve(3);
        instance.offsetEnvelopes.reserve(3);
    } catch (...) {
        return;
    }

    SolverEnvelopes bound{};
    if (HostChanGroup group = findChannelGroup(services.channels, rootGroup, kSolverGroupName)) {
        // A group already there is taken as it is: its keys stay untouched and missing channels
        // are not added.
        bound = envelopesOfGroup(services.channels, group);
    } else if (canCreateChannels(services.envelopes)) {
        bound = createSolverGroup(services.envelopes, rootGroup);
    } else {
        return;
    }

    instance.angleEnvelopes.assign({bound[angleArm1], bound[angleArm2], nullptr});
    instance.offsetEnvelopes.assign({nullptr, bound[zPosArm2], bound[zPosArm3]});
    instance.blendEnvelope = bound[ikfkBlend];
    instance.ctrlRotEnvelope = bound[ctrlRotConst];
    instance.stretchEnvelope = bound[stretch];
}

}  // namespace qm
