// Item search by hierarchy and by name, against the fake host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fake_host.h"
#include "rig/item_names.h"
#include "rig/item_search.h"

namespace {

using fake::item;

class ItemSearch : public testing::Test {
protected:
    fake::Host host;
    // This points into the fake host, so the host has to be declared before it.
    const HostItemInfo* items = &host.itemInfo;
};

TEST_F(ItemSearch, FindChildOfTypeWalksTheNextQueriesFromTheItemItself) {
    const int object = host.addItem("Body");
    const int bone = host.addBone("Spine", object, 1.0, object);
    const int light = host.addItem("Key", 0, HOST_ITEM_LIGHT);
    host.addItem("Fill", 0, HOST_ITEM_LIGHT);

    // The start item is tested before any step is taken, so a bone given as the start is its own
    // result.
    EXPECT_EQ(qm::firstOfKindFrom(items, HOST_ITEM_BONE, item(bone)), item(bone));
    host.calls.clear();
    EXPECT_EQ(qm::firstOfKindFrom(items, HOST_ITEM_BONE, item(light)), nullptr);
    // Key is a light, the next item Fill is a light too, and the query after it gives null. That
    // makes two type tests and two steps, with no return to the first item of the list.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"type", "next", "type", "next"}));
    host.calls.clear();
    EXPECT_EQ(qm::firstOfKindFrom(items, HOST_ITEM_BONE, nullptr), nullptr);
    // A null start is answered without a host call.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ItemSearch, FindDescendantBoneFollowsFirstChildrenThatAreBones) {
    const int root = host.addItem("Rig");
    const int upper = host.addBone("Upper", root, 1.0, root);
    const int middle = host.addBone("Middle", upper, 1.0, root);
    const int end = host.addBone("End", middle, 1.0, root);
    host.addBone("Tip", end, 1.0, root);
    // The number counts the generations below the first child: 0 gives Upper, 1 Middle and 2 End.
    EXPECT_EQ(qm::findDescendantBone(items, item(root), 2), item(end));
    EXPECT_EQ(qm::findDescendantBone(items, item(root), 0), item(upper));
    // Tip was added right after End, so its index is one higher.
    EXPECT_EQ(qm::findDescendantBone(items, item(upper), 2), item(end + 1));
    EXPECT_EQ(qm::findDescendantBone(items, item(middle), 2), nullptr);  // only two generations below
    EXPECT_EQ(qm::findDescendantBone(items, nullptr, 2), nullptr);
}

TEST_F(ItemSearch, FindDescendantBoneNeverTakesABoneBehindANonBoneFirstChild) {
    const int root = host.addItem("Rig");
    // The null is added before Upper and so becomes the first child of Rig. The search looks at
    // first children only and ends here, although Upper begins a chain that is long enough.
    const int null = host.addItem("Null", root);
    const int upper = host.addBone("Upper", root, 1.0, root);  // a later sibling of the null
    const int middle = host.addBone("Middle", upper, 1.0, root);
    host.addBone("End", middle, 1.0, root);
    EXPECT_EQ(qm::findDescendantBone(items, item(root), 2), nullptr);
    (void)null;
}

TEST_F(ItemSearch, TopSelectedAncestorClimbsFromTheFirstSelectedItem) {
    const int top = host.addItem("Top");
    const int mid = host.addItem("Mid", top);
    const int low = host.addItem("Low", mid);
    const int other = host.addItem("Other");

    // Nothing is selected yet, which gives no item rather than some default.
    EXPECT_EQ(qm::topSelectedAncestor(fake::lookup, items), nullptr);
    host.selection = {low, other};
    // The climb goes from Low over Mid to Top, the item without a parent. Other is also selected
    // but has no say, because it comes second.
    EXPECT_EQ(qm::topSelectedAncestor(fake::lookup, items), item(top));
    host.selection = {other, low};
    // Other has no parent, so it is its own top ancestor.
    EXPECT_EQ(qm::topSelectedAncestor(fake::lookup, items), item(other));

    host.calls.clear();
    qm::topSelectedAncestor(fake::lookup, items);
    qm::topSelectedAncestor(fake::lookup, items);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "lookup"), 2);  // looked up each time

    // A host that lacks the interface service and a missing lookup function both give the same
    // answer as an empty selection.
    host.offersInterfaceInfo = false;
    EXPECT_EQ(qm::topSelectedAncestor(fake::lookup, items), nullptr);
    EXPECT_EQ(qm::topSelectedAncestor(nullptr, items), nullptr);
}

TEST_F(ItemSearch, FindBoneByNameComparesTheListedBonesInFull) {
    const int object = host.addItem("Body");
    const int unnamed = host.addBone("", object, 1.0, object);
    // This bone and "Hand (2)" are listed before the real match. Neither may be taken: one has no
    // text, the other equals "Hand" only without its suffix.
    host.items[unnamed].named = false;
    host.addBone("Hand (2)", object, 1.0, object);
    const int hand = host.addBone("Hand", object, 1.0, object);
    host.addBone("Hand", object, 1.0, object);
    // Two bones carry this name, and the one listed first wins.
    EXPECT_EQ(qm::findBoneByName(items, "Hand", item(object)), item(hand));
    EXPECT_EQ(qm::findBoneByName(items, "", item(object)), nullptr);
    EXPECT_EQ(qm::findBoneByName(items, "Foot", item(object)), nullptr);
}

// Scene for the order of the searches:
//   S
//   +- A  (owns the bones X1 "Twin" and X2, which hang under the unrelated item U)
//   |  +- A1 "Twin"
//   +- B "Twin"
//   U
//   +- X1 "Twin", X2 "Deep (3)"
class SearchOrder : public ItemSearch {
protected:
    // For a bone, the second argument is the parent and the last one the item whose bone list it
    // belongs to. X1 and X2 use different items for the two, so a test can tell whether a bone was
    // reached as a child or through the list.
    void SetUp() override {
        s = host.addItem("S");
        a = host.addItem("A", s);
        a1 = host.addItem("Twin", a);
        b = host.addItem("Twin", s);
        u = host.addItem("U");
        x1 = host.addBone("Twin", u, 1.0, a);
        x2 = host.addBone("Deep (3)", u, 1.0, a);
    }
    int s = 0, a = 0, a1 = 0, b = 0, u = 0, x1 = 0, x2 = 0;
};

TEST_F(SearchOrder, TheFirstMatchInPreOrderWinsAndAChildsBonesComeBeforeItsSubtree) {
    // A is the first child of S and does not match. Its bone list is scanned next and yields X1,
    // before its child A1 and before its sibling B.
    EXPECT_EQ(qm::findItemByName(items, item(s), "Twin"), item(x1));
    EXPECT_EQ(qm::findItemByName(items, item(a), "Twin"), item(a1));  // A's own bones are not scanned
    EXPECT_EQ(qm::findItemByName(items, item(s), "S"), item(s));
    // U is a separate top-level item, so a search that starts at S does not reach it as a child.
    EXPECT_EQ(qm::findItemByName(items, item(s), "U"), nullptr);
    EXPECT_EQ(qm::findItemByName(items, nullptr, "U"), item(u));  // none starts at the top level
}

TEST_F(SearchOrder, BaseNamesAreComparedOnlyForItemsReachedAsChildren) {
    // X2 is met in the bone list of A, where the full text counts, and "Deep (3)" is not "Deep".
    EXPECT_EQ(qm::findItemByBaseName(items, item(s), "Deep"), nullptr);  // X2 is reached only as a bone
    // Below U the same bone is an ordinary child, so its suffix is dropped before the comparison.
    EXPECT_EQ(qm::findItemByBaseName(items, item(u), "Deep"), item(x2));
    // The bone list matches the full text here, even in the search by base name.
    EXPECT_EQ(qm::findItemByBaseName(items, item(s), "Deep (3)"), item(x2));
}

TEST_F(ItemSearch, BaseNameSearchFindsCountedCopiesButNeverAWantedNameWithASuffix) {
    const int top = host.addItem("Top");
    const int ctrl = host.addItem("HandCtrl (2)", top);
    // The base of this name is "Hand", since the cut drops all that follows the "(". A base name
    // search for the full text therefore cannot find it.
    host.addItem("Hand (2)Ctrl", top);
    EXPECT_EQ(qm::findItemByBaseName(items, item(top), "HandCtrl"), item(ctrl));
    EXPECT_EQ(qm::findItemByBaseName(items, item(top), "Hand (2)Ctrl"), nullptr);
    EXPECT_EQ(qm::findItemByName(items, item(top), "HandCtrl"), nullptr);
}

TEST_F(ItemSearch, AnEmptyWantedNameMatchesAnEmptyTextButNoMissingText) {
    const int top = host.addItem("Top");
    const int unnamed = host.addItem("", top);
    // The item without text comes first, so the search has to pass over it to reach the one whose
    // text is empty.
    host.items[unnamed].named = false;
    const int empty = host.addItem("", top);
    EXPECT_EQ(qm::findItemByName(items, item(top), ""), item(empty));
    EXPECT_EQ(qm::findItemByBaseName(items, item(top), ""), item(empty));
}

TEST_F(ItemSearch, AnItemWithoutNameTextIsSearchedBelow) {
    const int top = host.addItem("");
    // A missing name rules out only the item itself; its children are still visited.
    host.items[top].named = false;
    const int below = host.addItem("Wanted", top);
    EXPECT_EQ(qm::findItemByName(items, item(top), "Wanted"), item(below));
}

// The searches, written as the recursion they replace: the host must see the same calls.
HostItem recursiveSearch(const HostItemInfo* items, HostItem start, const std::string& wanted, bool base) {
    // The count suffix is removed from the candidate alone, and a candidate without a text fails
    // before any string is built from null.
    auto matches = [&](HostItem candidate) {
        const char* name = items->name(candidate);
        if (name == nullptr) return false;
        return (base ? std::string(qm::withoutCountSuffix(name)) : std::string(name)) == wanted;
    };
    // The start is compared first. On a recursive call this asks for the child's name a second
    // time, and the search under test must show that repeated call as well.
    if (matches(start)) return start;
    for (HostItem child = items->firstChild(start); child; child = items->nextChild(start, child)) {
        if (matches(child)) return child;
        // The bones of a child come before its subtree and are compared by full name, whatever the
        // value of base.
        for (HostItem bone = items->first(HOST_ITEM_BONE, child); bone; bone = items->next(bone)) {
            const char* name = items->name(bone);
            if (name && wanted == name) return bone;
        }
        // Returning at the first hit keeps later siblings from being asked, which the comparison
        // of the call logs would reveal.
        if (HostItem found = recursiveSearch(items, child, wanted, base)) return found;
    }
    return nullptr;
}

TEST_F(SearchOrder, TheHostSeesTheCallsOfTheRecursiveSearch) {
    // The extra leaf and its bone add a deeper level under A1, with a suffix that only the base
    // name search ignores.
    const int deep = host.addItem("Leaf (1)", a1);
    host.addBone("Bone", deep, 1.0, deep);
    // The list mixes hits at several depths with near misses: "Tw" is too short, "Twins" too long,
    // and "Leaf " ends in a space.
    for (const char* wanted :
         {"Twin", "Leaf", "Leaf (1)", "Bone", "Missing", "U", "Tw", "Twins", "Leaf ", "Deep", ""}) {
        for (bool base : {false, true}) {
            for (HostItem start : {item(s), item(a), static_cast<HostItem>(nullptr)}) {
                host.calls.clear();
                const HostItem expected = recursiveSearch(items, start, wanted, base);
                // The log is copied before it is cleared, because the search under test writes to
                // the same one.
                const std::vector<std::string> expectedCalls = host.calls;
                host.calls.clear();
                const HostItem found =
                    base ? qm::findItemByBaseName(items, start, wanted) : qm::findItemByName(items, start, wanted);
                EXPECT_EQ(found, expected) << wanted << " base " << base;
                // An equal result is not enough: the host must receive the same calls in the same
                // order, including those of searches that find nothing.
                EXPECT_EQ(host.calls, expectedCalls) << wanted << " base " << base;
            }
        }
    }
}

// One stack frame per level could exhaust the stack at such depths, so the search has to keep its
// place without recursion.
TEST_F(ItemSearch, AHierarchyTenThousandLevelsDeepIsSearchedToTheBottom) {
    int parent = host.addItem("Level 0");
    const int top = parent;
    for (int level = 1; level < 10000; ++level)
        parent = host.addItem("Level", parent);
    // The suffix lets one item serve both searches, by its full text and by its base name.
    const int bottom = host.addItem("Bottom (2)", parent);
    EXPECT_EQ(qm::findItemByName(items, item(top), "Bottom (2)"), item(bottom));
    EXPECT_EQ(qm::findItemByBaseName(items, item(top), "Bottom"), item(bottom));
    // A name that is nowhere forces the search down to the last level and all the way back up.
    EXPECT_EQ(qm::findItemByName(items, item(top), "Nowhere"), nullptr);
}

TEST(ItemSearchWithoutService, EverySearchFindsNothing) {
    // The empty braces leave the function pointers null, so this is a service that exists but
    // offers nothing. The searches must check the entries as well as the table.
    const HostItemInfo empty{};
    for (const HostItemInfo* items : {static_cast<const HostItemInfo*>(nullptr), &empty}) {
        const HostItem someItem = item(1);
        EXPECT_EQ(qm::firstOfKindFrom(items, HOST_ITEM_BONE, someItem), nullptr);
        EXPECT_EQ(qm::findDescendantBone(items, someItem, 2), nullptr);
        EXPECT_EQ(qm::findBoneByName(items, "Hand", someItem), nullptr);
        EXPECT_EQ(qm::findItemByName(items, someItem, "Hand"), nullptr);
        EXPECT_EQ(qm::findItemByBaseName(items, nullptr, ""), nullptr);
    }
}

}  // namespace
