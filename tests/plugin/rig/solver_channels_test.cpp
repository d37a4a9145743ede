// The solver's channel group: finding, creating and binding it, and writing keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "record/solver_instance.h"
#include "rig/solver_channels.h"

namespace {

using fake::envelope;
using fake::group;

// The order matters: the first-binding test compares this list with the new group's envelopes
// position by position, and the reuse test picks IKFKBlend by its index, 4. Stretch has to stay
// last, since that test leaves it out and the other indices must not shift.
const std::vector<std::string> sevenNames = {"AngleArm1", "AngleArm2",    "ZPosArm2", "ZPosArm3",
                                             "IKFKBlend", "CtrlRotConst", "Stretch"};

class SolverChannels : public testing::Test {
protected:
    // Members are initialised in declaration order: the items and groups are made on host, and
    // instance takes its rootItem from root, so host comes first and instance last.
    fake::Host host;
    const HostChannelInfo* channels = &host.channelInfo;
    int root = host.addItem("Shoulder");
    int rootGroup = host.items[static_cast<std::size_t>(root)].group;
    qm::SolverInstance instance = [this] {
        qm::SolverInstance made;
        made.rootItem = fake::item(root);
        return made;
    }();

    std::vector<std::string> envelopeNames(int inGroup) const {
        std::vector<std::string> names;
        for (int e : host.envelopesIn(inGroup))
            names.push_back(host.envelopes[static_cast<std::size_t>(e)].name);
        return names;
    }
    // The group's envelopes by name, in the instance's layout.
    std::vector<HostEnvelope> boundLayout(int inGroup) const {
        auto byName = [&](const std::string& name) -> HostEnvelope {
            for (int e : host.envelopesIn(inGroup)) {
                if (host.envelopes[static_cast<std::size_t>(e)].name == name) return envelope(e);
            }
            return nullptr;
        };
        // Nine slots for seven channels: three angles, the third without a channel, three offsets,
        // the first without one, then IKFKBlend, CtrlRotConst and Stretch. A name the group lacks
        // gives null, so an unbound field compares equal to a missing channel.
        return {byName("AngleArm1"),
                byName("AngleArm2"),
                nullptr,
                nullptr,
                byName("ZPosArm2"),
                byName("ZPosArm3"),
                byName("IKFKBlend"),
                byName("CtrlRotConst"),
                byName("Stretch")};
    }
    std::vector<HostEnvelope> instanceLayout() const {
        // Appends in the order boundLayout uses, because the two lists are compared element by
        // element. Vectors that are still empty shorten the list, so an unbound instance already
        // differs by size.
        std::vector<HostEnvelope> layout = instance.angleEnvelopes;
        layout.insert(layout.end(), instance.offsetEnvelopes.begin(), instance.offsetEnvelopes.end());
        layout.push_back(instance.blendEnvelope);
        layout.push_back(instance.ctrlRotEnvelope);
        layout.push_back(instance.stretchEnvelope);
        return layout;
    }
};

TEST_F(SolverChannels, FindChannelGroupSearchesDescendantsBeforeTheSubgroupItself) {
    // Two groups carry the searched name, one inside the other. The descendants of the outer one
    // are searched before its own name counts, so the inner one is the answer.
    const int outer = host.addGroup("Quellomark", rootGroup);
    const int inner = host.addGroup("Quellomark", outer);
    const int side = host.addGroup("Side", rootGroup);
    const int nested = host.addGroup("Nested", side);
    EXPECT_EQ(qm::findChannelGroup(channels, group(rootGroup), "Quellomark"), group(inner));
    EXPECT_EQ(qm::findChannelGroup(channels, group(rootGroup), "Nested"), group(nested));
    EXPECT_EQ(qm::findChannelGroup(channels, group(rootGroup), "Shoulder"), nullptr);  // never itself
    EXPECT_EQ(qm::findChannelGroup(channels, group(rootGroup), "quellomark"), nullptr);
    EXPECT_EQ(qm::findChannelGroup(channels, group(rootGroup), nullptr), nullptr);
}

TEST_F(SolverChannels, FindChannelGroupReachesTenThousandLevelsDown) {
    int parent = rootGroup;
    // A search that called itself once per level would need ten thousand nested frames here.
    for (int level = 0; level < 10000; ++level)
        parent = host.addGroup("Level", parent);
    const int bottom = host.addGroup("Quellomark", parent);
    EXPECT_EQ(qm::findChannelGroup(channels, group(rootGroup), "Quellomark"), group(bottom));
}

TEST_F(SolverChannels, FindChannelLooksAtTheGroupsOwnChannelsOnly) {
    const int solverGroup = host.addGroup("Quellomark", rootGroup);
    const int sub = host.addGroup("Sub", solverGroup);
    host.addEnvelope("Deep", sub);
    const int stretch = host.addEnvelope("Stretch", solverGroup);
    // A later channel with the same name: the lookup has to return the first one, whose handle is
    // compared below.
    host.addEnvelope("Stretch", solverGroup);
    EXPECT_EQ(qm::findChannel(channels, group(solverGroup), "Stretch"),
              reinterpret_cast<HostChannel>(static_cast<std::uintptr_t>(stretch)));
    // Deep sits in a subgroup; unlike the group search, the channel search does not descend.
    EXPECT_EQ(qm::findChannel(channels, group(solverGroup), "Deep"), nullptr);
    EXPECT_EQ(qm::findChannel(channels, group(solverGroup), nullptr), nullptr);
}

TEST_F(SolverChannels, SetOrCreateKeyReplacesTheKeyAtThatTimeInSinglePrecision) {
    const int e = host.addEnvelope("Value", rootGroup);
    const HostEnvelopeFuncs* envelopes = &host.envelopeFuncs;
    // Values arrive as float and are stored as double, so 0.7f is kept as 0.699999988079071. The
    // third call meets the key already at 0.5 and replaces its value, which leaves two keys, not
    // three.
    qm::setOrCreateKey(envelopes, envelope(e), 0.5, 0.3f);
    qm::setOrCreateKey(envelopes, envelope(e), 1.0, 2.0f);
    qm::setOrCreateKey(envelopes, envelope(e), 0.5, 0.7f);
    using Keys = std::vector<std::pair<double, double>>;
    EXPECT_EQ(host.envelopes[static_cast<std::size_t>(e)].keys, (Keys{{0.5, 0.699999988079071}, {1.0, 2.0}}));
    qm::setOrCreateKey(envelopes, envelope(e), 2.0, 0.3f);
    EXPECT_EQ(host.envelopes[static_cast<std::size_t>(e)].keys.back().second, 0.30000001192092896);

    // With the log emptied first, an empty log afterwards shows that a null envelope or a null
    // function table ends the call before the host is reached.
    host.calls.clear();
    qm::setOrCreateKey(envelopes, nullptr, 0.0, 1.0f);
    qm::setOrCreateKey(nullptr, envelope(e), 3.0, 1.0f);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SolverChannels, FirstBindingCreatesTheGroupWithSevenEnvelopesAndTwoKeys) {
    qm::bindSolverChannels(qm::hostServices, instance);

    ASSERT_EQ(host.childGroups(rootGroup).size(), 1u);
    const int created = host.childGroups(rootGroup).front();
    EXPECT_EQ(host.groups[static_cast<std::size_t>(created)].name, "Quellomark");
    EXPECT_EQ(envelopeNames(created), sevenNames);
    for (int e : host.envelopesIn(created)) {
        const fake::Envelope& made = host.envelopes[static_cast<std::size_t>(e)];
        EXPECT_EQ(made.type, 2) << made.name;
        using Keys = std::vector<std::pair<double, double>>;
        // Two channels start with a key, both at time 0: IKFKBlend at 0 and Stretch at 1. The
        // other five must have none.
        const Keys expected = made.name == "IKFKBlend" ? Keys{{0.0, 0.0}}
                              : made.name == "Stretch" ? Keys{{0.0, 1.0}}
                                                       : Keys{};
        EXPECT_EQ(made.keys, expected) << made.name;
    }
    EXPECT_EQ(instanceLayout(), boundLayout(created));
}

TEST_F(SolverChannels, AnExistingGroupIsReusedWithoutCreatingOrKeying) {
    // The group lies below a holder, so binding finds it only by searching the subtree, not just
    // the root group's direct children.
    const int holder = host.addGroup("Holder", rootGroup);
    const int existing = host.addGroup("Quellomark", holder);
    for (const std::string& name : sevenNames) {
        if (name != "Stretch") host.addEnvelope(name, existing);
    }
    // Index 4 is IKFKBlend. Its key differs from the {0, 0} a new group gets, so a rewrite would
    // show.
    host.envelopes[static_cast<std::size_t>(host.envelopesIn(existing)[4])].keys = {{2.0, 0.25}};
    const std::size_t groupCount = host.groups.size();
    const std::size_t envelopeCount = host.envelopes.size();

    host.calls.clear();
    qm::bindSolverChannels(qm::hostServices, instance);

    EXPECT_EQ(host.groups.size(), groupCount);
    EXPECT_EQ(host.envelopes.size(), envelopeCount);
    for (const std::string& call : host.calls) {
        EXPECT_TRUE(call != "create" && call != "createGroup" && call != "createKey" && call != "keySet") << call;
    }
    EXPECT_EQ(host.envelopes[static_cast<std::size_t>(host.envelopesIn(existing)[4])].keys,
              (std::vector<std::pair<double, double>>{{2.0, 0.25}}));
    EXPECT_EQ(instanceLayout(), boundLayout(existing));
    EXPECT_EQ(instance.stretchEnvelope, nullptr);
}

TEST_F(SolverChannels, ASecondCallChangesNothingEvenAfterTheGroupIsGone) {
    qm::bindSolverChannels(qm::hostServices, instance);
    const std::vector<HostEnvelope> first = instanceLayout();
    // Cutting the parent link hides the group from a search below the root. A second call that
    // looked again would find none and create another; the empty log shows that it stops at the
    // instance already bound.
    host.groups[static_cast<std::size_t>(host.childGroups(rootGroup).front())].parent = -1;
    host.calls.clear();
    qm::bindSolverChannels(qm::hostServices, instance);
    EXPECT_EQ(instanceLayout(), first);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SolverChannels, TwoInstancesOnOneRootShareOneGroup) {
    qm::SolverInstance second;
    second.rootItem = instance.rootItem;
    qm::bindSolverChannels(qm::hostServices, instance);
    qm::bindSolverChannels(qm::hostServices, second);
    EXPECT_EQ(host.childGroups(rootGroup).size(), 1u);
    EXPECT_EQ(second.angleEnvelopes, instance.angleEnvelopes);
    EXPECT_EQ(second.offsetEnvelopes, instance.offsetEnvelopes);
    EXPECT_EQ(second.stretchEnvelope, instance.stretchEnvelope);
}

TEST_F(SolverChannels, ARootWithoutChannelGroupBindsNothing) {
    // Group 0 leaves the root without a group of its own: there is nowhere to search and no parent
    // to create under.
    host.items[static_cast<std::size_t>(root)].group = 0;
    const std::size_t groupCount = host.groups.size();
    qm::bindSolverChannels(qm::hostServices, instance);
    EXPECT_TRUE(instance.angleEnvelopes.empty());
    EXPECT_EQ(host.groups.size(), groupCount);
}

}  // namespace
