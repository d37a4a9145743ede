// What a scene holds is what a file holds: names as valid UTF-8 within the name limit, channel
// groups only as deep as a file nests them, floats up to the largest single-precision value.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "standin/scene.h"
#include "standin/scene_file.h"
#include "standin/utf8.h"

namespace {

using standin::GroupId;
using standin::ItemKind;
using standin::kNone;

// The field bytes is built from a C string literal, so a zero byte in a new row would cut it
// short.
struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

// Most rows sit on either side of a boundary. ED 9F BF is U+D7FF, the last code point before the
// surrogates, and ED A0 80 would be U+D800. F4 8F BF BF is U+10FFFF, and F4 90 80 80 would be
// U+110000. E0 9F BF would spell U+07FF, which fits in two bytes, so its three-byte form is
// overlong.
TEST(StandinUtf8, ValidatesStrictly) {
    // A hex escape swallows every hex digit that follows it. In a new row, a letter from a to f or
    // a digit right after an escape needs the literal to be split there.
    const std::vector<Utf8Case> cases = {
        {"ASCII", "Shoulder", true},
        {"two bytes", "M\xC3\xBCller", true},
        {"euro sign", "\xE2\x82\xAC", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"first after the surrogates", "\xEE\x80\x80", true},
        {"first of four bytes", "\xF0\x90\x80\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1 byte", "M\xFCller", false},
        {"overlong NUL", "\xC0\x80", false},
        {"overlong two bytes", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"high surrogate", "\xED\xA0\x80", false},
        {"low surrogate", "\xED\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lead F7", "\xF7\xBF\xBF\xBF", false},
        {"lead FF", "\xFF", false},
        {"stray continuation", "a\x80", false},
        {"cut short", "\xE2\x82", false},
        {"continuation missing", "\xE2\x41\x41", false},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(standin::isValidUtf8(c.bytes), c.valid) << c.what;
        // Making it valid keeps valid text and always gives valid text.
        const std::string made = standin::toValidUtf8(c.bytes);
        // Checked for the valid rows too, so a repair may never produce bad text from any input in
        // the table.
        EXPECT_TRUE(standin::isValidUtf8(made)) << c.what;
        if (c.valid) {
            EXPECT_EQ(made, c.bytes) << c.what;
        }
    }
}

// Pairs the bytes passed in with the bytes the scene must hold afterwards.
struct NameCase {
    const char* what;
    std::string given;
    std::string held;
};

// A byte that is not part of a valid sequence is read as Latin-1 and written as two bytes: FF is
// U+00FF and becomes C3 BF. Valid sequences next to it stay as they are, so C3 A9 between two bad
// bytes is not encoded again.
TEST(StandinSceneNames, AreHeldAsValidUtf8) {
    // The NUL row passes its length of 3 explicitly, because a string built from the bare literal
    // would end at the NUL and the cut would never be tested.
    const std::vector<NameCase> cases = {
        {"valid stays", "M\xC3\xBCller", "M\xC3\xBCller"},
        {"Latin-1 byte", "M\xFCller", "M\xC3\xBCller"},
        {"bad bytes around a good sequence", "\xFF\xC3\xA9\xFE", "\xC3\xBF\xC3\xA9\xC3\xBE"},
        {"surrogate bytes", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"cut at a NUL", std::string("a\0\xFF", 3), "a"},
    };
    // Items, groups and envelopes each take the same given name, since all three must follow one
    // rule. A fresh scene per row keeps the rows apart.
    for (const NameCase& c : cases) {
        standin::Scene scene;
        const auto item = scene.createItem(ItemKind::Object, c.given);
        EXPECT_EQ(scene.name(item), c.held) << c.what;
        const GroupId group = scene.createGroup(kNone, c.given);
        EXPECT_EQ(scene.groupName(group), c.held) << c.what;
        EXPECT_EQ(scene.envelopeName(scene.createEnvelope(group, c.given)), c.held) << c.what;
    }
}

// Writes the scene without instances and parses the text again. Ids are not compared by the
// callers, who find items by their position instead. The explicit move is needed because a member
// of a local variable is not moved on return by itself.
standin::Scene reloaded(const standin::Scene& scene) {
    standin::SceneDocument doc;
    std::string error;
    EXPECT_TRUE(standin::parseScene(standin::writeScene(scene, {}), doc, error)) << error;
    return std::move(doc.scene);
}

// FF becomes C3 BF and FE becomes C3 BE, so the names still differ. One common replacement
// character would make them equal, and a parent given by that name would be ambiguous in a file.
TEST(StandinSceneNames, DistinctBadNamesStayDistinctThroughAFile) {
    standin::Scene scene;
    const auto a = scene.createItem(ItemKind::Object, "\xFF");
    const auto b = scene.createItem(ItemKind::Object, "\xFE");
    scene.setParent(b, a);
    const standin::Scene back = reloaded(scene);
    ASSERT_EQ(back.items().size(), 2u);
    EXPECT_EQ(back.name(back.items()[0]), scene.name(a));
    EXPECT_EQ(back.name(back.items()[1]), scene.name(b));
    EXPECT_NE(scene.name(a), scene.name(b));
    EXPECT_EQ(back.parent(back.items()[1]), back.items()[0]);
}

TEST(StandinSceneNames, LongNamesAreCutAtACharacterAndReload) {
    // 'a' then two-byte characters: the byte limit falls inside one.
    std::string longName = "a";
    for (int i = 0; i < 40000; ++i)
        longName += "\xC3\xA9";
    // The first name is 1 + 2 * 40000 = 80001 bytes of valid UTF-8. The second has only 40001
    // bytes, but each E9 grows to C3 A9, which gives the same 80001 bytes. The limit must
    // therefore apply to the repaired name, not to the given one.
    for (const std::string& given : {longName, std::string("a") + std::string(40000, '\xE9')}) {
        standin::Scene scene;
        const auto item = scene.createItem(ItemKind::Object, given);
        const std::string& held = scene.name(item);
        // After the leading 'a', characters end only at odd lengths: 1, 3, 5 and so on. The limit
        // is even, so a full cut would split a character, and the name has to stop one byte
        // earlier.
        EXPECT_EQ(held.size(), standin::kMaxNameBytes - 1);
        EXPECT_TRUE(standin::isValidUtf8(held));
        const standin::Scene back = reloaded(scene);
        ASSERT_EQ(back.items().size(), 1u);
        EXPECT_EQ(back.name(back.items()[0]), held);
    }
}

// Runs once from a loose top-level group and once from an item's own group, since both starting
// points have to respect the same depth limit.
TEST(StandinSceneGroups, NestOnlyAsDeepAsAFileHolds) {
    for (const bool underItem : {false, true}) {
        standin::Scene scene;
        const auto item = scene.createItem(ItemKind::Object, "A");
        GroupId g = underItem ? scene.itemGroup(item) : scene.createGroup(kNone, "g");
        while (scene.groupDepth(g) < standin::kMaxGroupDepth) {
            const GroupId inner = scene.createGroup(g, "g");
            // Fatal, so that a group refused before the limit ends the test instead of becoming
            // the parent for the next turn.
            ASSERT_NE(inner, kNone) << scene.groupDepth(g);
            g = inner;
        }
        EXPECT_EQ(scene.createGroup(g, "too deep"), kNone) << underItem;
        // The deepest group with a keyed envelope inside survives a file.
        const auto e = scene.createEnvelope(g, "e");
        scene.createKey(e, 0.0, 1.5);
        const standin::Scene back = reloaded(scene);
        // Compares the written texts, which do not depend on the two scenes using the same ids.
        EXPECT_EQ(standin::writeScene(back, {}), standin::writeScene(scene, {})) << underItem;
    }
}

// Asks for 1000 items three times over plus kNone, 3001 ids in all, and expects 1000 back. They
// are asked for in reverse, so a selection that sorted by creation order would fail.
TEST(StandinSceneSelection, DropsRepeatsAndKeepsTheFirstOrder) {
    standin::Scene scene;
    std::vector<standin::ItemId> items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(scene.createItem(ItemKind::Object, "n" + std::to_string(i)));
    std::vector<standin::ItemId> asked;
    for (int round = 0; round < 3; ++round) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            asked.push_back(*it);
    }
    asked.push_back(kNone);
    scene.setSelection(asked);
    EXPECT_EQ(scene.selection(), std::vector<standin::ItemId>(items.rbegin(), items.rend()));
}

// The shortest decimal for the largest float is 3.4028235e38, slightly above its exact value of
// about 3.40282347e38. A range check on the number before it is rounded to single precision would
// refuse this valid float.
TEST(StandinSceneFileNumbers, LargestFloatSurvivesAFile) {
    for (const float f : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
        standin::Scene scene;
        const auto item = scene.createItem(ItemKind::Object, "A");
        standin::StoredInstance inst;
        inst.item = item;
        inst.className = "ItemMotionHandler";
        inst.serverName = "Q";
        inst.data.push_back(standin::StreamValue::makeFloat(f));
        standin::SceneDocument doc;
        std::string error;
        ASSERT_TRUE(standin::parseScene(standin::writeScene(scene, {inst}), doc, error)) << error;
        // Both size checks are fatal because the comparison below indexes into these vectors.
        ASSERT_EQ(doc.instances.size(), 1u);
        ASSERT_EQ(doc.instances[0].data.size(), 1u);
        EXPECT_EQ(doc.instances[0].data[0].number, f);
    }
}

}  // namespace
