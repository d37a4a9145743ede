// What the scene's ids stand for, against a plain model kept by the test: envelope ids of items and
// of groups taken in any interleaving, items' own groups before and after something is made in
// them, removals; and the items' names, whose texts stay where they are while items come and go.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "standin/scene.h"

namespace {

using standin::EnvelopeId;
using standin::GroupId;
using standin::ItemId;
using standin::ItemKind;
using standin::kNone;
using standin::Param;
using standin::Scene;

struct ModelEnvelope {
    GroupId group = kNone;
    std::string name;
    ItemId item = kNone;  // the item of a parameter envelope, or the item whose group holds it
};

struct ModelGroup {
    GroupId parent = kNone;
    ItemId item = kNone;  // an item's own group, or the item under whose group it was made
};

struct Model {
    std::map<EnvelopeId, ModelEnvelope> envelopes;
    std::map<GroupId, ModelGroup> groups;
    std::map<ItemId, std::string> items;
};

const char* const kParamChannels[] = {"Position.X",      "Position.Y",      "Position.Z",     "Rotation.H",
                                      "Rotation.P",      "Rotation.B",      "Scale.X",        "Scale.Y",
                                      "Scale.Z",         "Pivot.X",         "Pivot.Y",        "Pivot.Z",
                                      "PivotRotation.H", "PivotRotation.P", "PivotRotation.B"};

void expectSceneMatches(const Scene& s, const Model& m, EnvelopeId limit, const std::string& step) {
    SCOPED_TRACE(step);
    for (EnvelopeId e = 1; e < limit; ++e) {
        const auto found = m.envelopes.find(e);
        ASSERT_EQ(s.containsEnvelope(e), found != m.envelopes.end()) << "envelope " << e;
        if (found == m.envelopes.end()) {
            EXPECT_EQ(s.envelopeGroup(e), kNone);
            EXPECT_EQ(s.envelopeName(e), "");
            continue;
        }
        EXPECT_EQ(s.envelopeGroup(e), found->second.group) << "envelope " << e;
        EXPECT_EQ(s.envelopeName(e), found->second.name) << "envelope " << e;
        // Each envelope was keyed with its own id: its keys are its own.
        EXPECT_EQ(s.envelopeValue(e, 0.0), static_cast<double>(e)) << "envelope " << e;
    }
    for (const auto& [g, group] : m.groups) {
        EXPECT_TRUE(s.containsGroup(g)) << "group " << g;
        EXPECT_EQ(s.groupParent(g), group.parent) << "group " << g;
    }
    for (const auto& [item, name] : m.items) {
        const GroupId g = s.itemGroup(item);
        EXPECT_EQ(s.groupItem(g), item);
        EXPECT_EQ(s.groupName(g), name);
        // The item's group lists its fifteen channels, then those made in it, in creation order.
        std::vector<EnvelopeId> listed, expected;
        for (EnvelopeId e = s.nextEnvelope(g, kNone); e != kNone && listed.size() < 1000; e = s.nextEnvelope(g, e))
            listed.push_back(e);
        for (const auto& [e, env] : m.envelopes) {
            if (env.group == g) expected.push_back(e);
        }
        EXPECT_EQ(listed, expected) << "item " << item;
    }
    // The top level: the items' own groups in item order, then the groups made there.
    std::vector<GroupId> top, expectedTop;
    for (GroupId g = s.nextGroup(kNone, kNone); g != kNone && top.size() < 1000; g = s.nextGroup(kNone, g))
        top.push_back(g);
    for (const auto& entry : m.items)
        expectedTop.push_back(s.itemGroup(entry.first));
    for (const auto& [g, group] : m.groups) {
        if (group.parent == kNone && s.groupItem(g) == kNone) expectedTop.push_back(g);
    }
    EXPECT_EQ(top, expectedTop);
}

// Items, groups and envelopes made, destroyed and removed in a random order; after each step every
// id below the limit stands for what the model says.
TEST(StandinSceneIds, EnvelopeAndGroupIdsStandForWhatWasMadeInAnyOrder) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Scene s;
        Model m;
        std::vector<GroupId> madeGroups;
        EnvelopeId lastId = 0;
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        auto keyed = [&](EnvelopeId e) {
            ASSERT_NE(s.createKey(e, 0.0, static_cast<double>(e)), kNone);
            // New ids grow: envelope ids are never used again.
            EXPECT_GT(e, lastId);
            lastId = e;
        };
        for (int step = 0; step < 160; ++step) {
            const std::size_t what = pick(10);
            if (what < 3 || m.items.empty()) {
                const std::string name = "I" + std::to_string(step);
                const ItemId item = s.createItem(ItemKind::Object, name);
                ASSERT_NE(item, kNone);
                m.items[item] = name;
                m.groups[s.itemGroup(item)] = {kNone, item};
                for (int slot = 0; slot < 15; ++slot) {
                    const EnvelopeId e = s.paramEnvelope(item, static_cast<Param>(slot / 3), slot % 3);
                    m.envelopes[e] = {s.itemGroup(item), kParamChannels[slot], item};
                    keyed(e);
                }
            } else if (what < 6) {
                // In an item's own group, in a group made before, or at the top level.
                GroupId group = kNone;
                ItemId under = kNone;
                if (const std::size_t where = pick(3); where == 0 || madeGroups.empty()) {
                    auto it = m.items.begin();
                    std::advance(it, static_cast<long>(pick(m.items.size())));
                    group = s.itemGroup(it->first);
                    under = it->first;
                } else if (where == 1) {
                    group = madeGroups[pick(madeGroups.size())];
                    under = m.groups.at(group).item;
                }
                if (group == kNone || pick(2) == 0) {
                    const GroupId made = s.createGroup(group, "G" + std::to_string(step));
                    ASSERT_NE(made, kNone);
                    m.groups[made] = {group, under};
                    madeGroups.push_back(made);
                    continue;
                }
                const std::string name = "E" + std::to_string(step);
                const EnvelopeId e = s.createEnvelope(group, name);
                ASSERT_NE(e, kNone);
                m.envelopes[e] = {group, name, under};
                keyed(e);
            } else if (what < 7 && !madeGroups.empty()) {
                // A made group goes with its subgroups and their envelopes.
                const std::size_t at = pick(madeGroups.size());
                const GroupId gone = madeGroups[at];
                ASSERT_TRUE(s.destroyGroup(gone));
                std::vector<GroupId> dropped{gone};
                for (std::size_t i = 0; i < dropped.size(); ++i) {
                    for (const auto& [g, group] : m.groups) {
                        if (group.parent == dropped[i]) dropped.push_back(g);
                    }
                }
                for (const GroupId g : dropped) {
                    m.groups.erase(g);
                    std::erase(madeGroups, g);
                    std::erase_if(m.envelopes, [&](const auto& entry) { return entry.second.group == g; });
                }
            } else if (what < 8) {
                // A made envelope goes alone; a parameter envelope cannot.
                std::vector<EnvelopeId> made;
                for (const auto& [e, env] : m.envelopes) {
                    if (s.groupItem(env.group) == kNone || env.name[0] == 'E') made.push_back(e);
                }
                if (made.empty()) continue;
                const EnvelopeId gone = made[pick(made.size())];
                ASSERT_TRUE(s.destroyEnvelope(gone));
                m.envelopes.erase(gone);
            } else if (what < 9) {
                // An item goes with its group, what was made in it, and its envelopes.
                auto it = m.items.begin();
                std::advance(it, static_cast<long>(pick(m.items.size())));
                const ItemId gone = it->first;
                ASSERT_TRUE(s.removeItem(gone));
                m.items.erase(gone);
                std::erase_if(m.envelopes, [&](const auto& entry) { return entry.second.item == gone; });
                std::erase_if(m.groups, [&](const auto& entry) { return entry.second.item == gone; });
                std::erase_if(madeGroups, [&](GroupId g) { return !m.groups.contains(g); });
            } else {
                auto it = m.items.begin();
                std::advance(it, static_cast<long>(pick(m.items.size())));
                it->second = "R" + std::to_string(step);
                ASSERT_TRUE(s.rename(it->first, it->second));
            }
            ASSERT_NO_FATAL_FAILURE(expectSceneMatches(s, m, s.envelopeIdLimit(), "step " + std::to_string(step)));
        }
    }
}

TEST(StandinSceneIds, AnItemsOwnGroupTakesSubgroupsAndEnvelopesAndGoesWithIt) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "A");
    const ItemId b = s.createItem(ItemKind::Object, "B");
    const GroupId ga = s.itemGroup(a);
    const GroupId loose = s.createGroup(kNone, "Loose");
    const GroupId sub = s.createGroup(ga, "Sub");
    const EnvelopeId inA = s.createEnvelope(ga, "InA");
    const EnvelopeId inSub = s.createEnvelope(sub, "InSub");
    EXPECT_EQ(s.groupParent(sub), ga);
    EXPECT_EQ(s.groupDepth(sub), 2u);
    EXPECT_EQ(s.nextGroup(ga, kNone), sub);
    EXPECT_EQ(s.nextGroup(s.itemGroup(b), kNone), kNone);
    EXPECT_EQ(s.findGroup(ga, "Sub"), sub);
    EXPECT_EQ(s.findEnvelope(ga, "InA"), inA);
    EXPECT_EQ(s.resolve({"A", {"Sub"}, "InSub"}), inSub);
    // Renamed, the item's group is found by its new name.
    ASSERT_TRUE(s.rename(a, "Arm"));
    EXPECT_EQ(s.groupName(ga), "Arm");
    EXPECT_EQ(s.resolve({"Arm", {}, "InA"}), inA);
    EXPECT_EQ(s.resolve({"A", {}, "InA"}), kNone);
    ASSERT_TRUE(s.removeItem(a));
    for (const GroupId g : {ga, sub})
        EXPECT_FALSE(s.containsGroup(g));
    for (const EnvelopeId e : {inA, inSub})
        EXPECT_FALSE(s.containsEnvelope(e));
    EXPECT_EQ(s.groupName(ga), "");
    EXPECT_EQ(s.nextGroup(kNone, kNone), s.itemGroup(b));
    EXPECT_EQ(s.nextGroup(kNone, s.itemGroup(b)), loose);
    // What comes after takes new ids.
    const ItemId c = s.createItem(ItemKind::Object, "C");
    EXPECT_GT(s.itemGroup(c), sub);
    EXPECT_GT(s.paramEnvelope(c, Param::Position, 0), inSub);
}

TEST(StandinSceneIds, ABoneKeepsItsRestLengthAndOtherItemsAnswerNone) {
    Scene s;
    const ItemId obj = s.createItem(ItemKind::Object, "Obj");
    const ItemId b1 = s.createBone(obj, "B1", kNone, 2.5);
    const ItemId next = s.createItem(ItemKind::Object, "Next");
    const ItemId b2 = s.createBone(obj, "B2", b1, 0.75);
    EXPECT_DOUBLE_EQ(s.restLength(b1), 2.5);
    EXPECT_DOUBLE_EQ(s.restLength(b2), 0.75);
    // Objects linked among their kind have no rest length.
    EXPECT_EQ(s.restLength(obj), 0.0);
    EXPECT_EQ(s.restLength(next), 0.0);
    EXPECT_EQ(s.nextOfKind(obj), next);
    ASSERT_TRUE(s.setRestLength(b1, 4.0));
    EXPECT_DOUBLE_EQ(s.restLength(b1), 4.0);
    EXPECT_EQ(s.nextOfKind(obj), next);
    EXPECT_EQ(s.firstOfKind(ItemKind::Bone), b1);
    ASSERT_TRUE(s.removeItem(b1));
    EXPECT_EQ(s.firstOfKind(ItemKind::Bone), kNone);  // b2 went with its parent b1
    EXPECT_EQ(s.firstBone(obj), kNone);
}

// The plug-in compares the texts the item service hands it; a text stays where it is, holding the
// item's name, while other items are added or removed, and a rename changes only its own item's.
TEST(StandinSceneIds, ANamesTextStaysPutWhileItemsComeAndGo) {
    Scene s;
    const std::vector<std::string> names = {"a", "Hand", "HandCtrl (2)", std::string(40, 'L')};
    std::vector<ItemId> ids;
    std::vector<const char*> texts;
    for (const std::string& name : names) {
        ids.push_back(s.createItem(ItemKind::Object, name));
        texts.push_back(s.name(ids.back()).c_str());
    }
    for (int i = 0; i < 20000; ++i)
        s.createItem(ItemKind::Object, "more" + std::to_string(i), i % 2 == 0 ? ids[1] : kNone);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(s.name(ids[i]).c_str(), texts[i]) << names[i];
        EXPECT_STREQ(texts[i], names[i].c_str());
    }
    // Removing an item and its 10,000 children leaves the others' texts.
    ASSERT_TRUE(s.removeItem(ids[1]));
    EXPECT_EQ(s.name(ids[1]), "");
    for (const std::size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(s.name(ids[i]).c_str(), texts[i]) << names[i];
        EXPECT_STREQ(texts[i], names[i].c_str());
    }
    ASSERT_TRUE(s.rename(ids[0], "renamed"));
    EXPECT_EQ(s.name(ids[0]), "renamed");
    EXPECT_EQ(s.findItem("renamed"), ids[0]);
    EXPECT_EQ(s.findItem("a"), kNone);
    EXPECT_STREQ(texts[2], "HandCtrl (2)");
    const ItemId after = s.createItem(ItemKind::Object, "Hand");
    EXPECT_EQ(s.findItem("Hand"), after);
    EXPECT_STREQ(texts[3], names[3].c_str());
}

}  // namespace
