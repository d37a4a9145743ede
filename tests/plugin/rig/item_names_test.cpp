// Item names and the count suffix.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "support/fake_host.h"
#include "rig/item_names.h"

namespace {

struct SuffixCase {
    const char* name;
    const char* base;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// struct. A failing case is then shown by its name text.
void PrintTo(const SuffixCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class StripCountSuffix : public testing::TestWithParam<SuffixCase> {};

// The name is cut at its first "(" if a ")" follows anywhere after it, and one space before the
// cut goes too. "Arm(L) (2)" is cut at index 3 and gives "Arm", not "Arm(L)".
TEST_P(StripCountSuffix, KeepsThePartBeforeTheFirstClosedParenthesis) {
    EXPECT_EQ(qm::withoutCountSuffix(GetParam().name), GetParam().base);
}

// "Hand  (2)" has two spaces and loses one, leaving "Hand ". In "Hand )(2" the only ")" stands
// before the "(", so nothing is cut. "(2)" and " (1)" leave an empty base.
INSTANTIATE_TEST_SUITE_P(Names, StripCountSuffix,
                         testing::Values(SuffixCase{"Hand (2)", "Hand"}, SuffixCase{"Hand(2)", "Hand"},
                                         SuffixCase{"Left Hand (12)", "Left Hand"}, SuffixCase{"Arm(L) (2)", "Arm"},
                                         SuffixCase{"A(b)c", "A"}, SuffixCase{"(2)", ""},
                                         SuffixCase{"Hand (2", "Hand (2"}, SuffixCase{"Hand )(2", "Hand )(2"},
                                         SuffixCase{"Hand  (2)", "Hand "}, SuffixCase{"Hand", "Hand"},
                                         SuffixCase{"", ""}, SuffixCase{" (1)", ""}, SuffixCase{"Hand ()", "Hand"},
                                         SuffixCase{"HandCtrl (2)", "HandCtrl"}));

TEST(NameMatching, ComparesWholeNamesExactlyAndNeverMatchesAMissingText) {
    EXPECT_TRUE(qm::nameMatches("Hand", "Hand"));
    EXPECT_FALSE(qm::nameMatches("Hand", "hand"));
    EXPECT_FALSE(qm::nameMatches("Hand ", "Hand"));
    EXPECT_FALSE(qm::nameMatches("HandCtrl", "Hand"));
    EXPECT_TRUE(qm::nameMatches("", ""));
    // A missing text differs from an empty one: null matches nothing, not even the empty wanted
    // name that "" matches just above.
    EXPECT_FALSE(qm::nameMatches(nullptr, ""));
    EXPECT_TRUE(qm::baseNameMatches("HandCtrl (2)", "HandCtrl"));
    // Only the item's name is stripped, not the wanted one, so this compares "HandCtrl" with
    // "HandCtrl (2)" and fails although both texts are equal.
    EXPECT_FALSE(qm::baseNameMatches("HandCtrl (2)", "HandCtrl (2)"));
    EXPECT_FALSE(qm::baseNameMatches(nullptr, ""));
}

// Names against wanted names, both comparisons worked out by hand. Each name is held in a buffer
// of its own exact size, so that AddressSanitizer reports a comparison that reads past its end.
struct MatchCase {
    const char* name;
    // The wanted name is a view with its own length, so a case can hold a NUL inside it; the
    // item's name ends at its first NUL.
    std::string_view wanted;
    // The result expected from nameMatches; the next field is the one expected from
    // baseNameMatches. Neither implies the other, as "Hand (2)" shows against "Hand" and against
    // itself.
    bool exact;
    bool base;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << '"' << c.name << "\" against \"" << std::string(c.wanted) << '"';
}

class NameMatchingCases : public testing::TestWithParam<MatchCase> {};

TEST_P(NameMatchingCases, MatchOnlyTheWholeNameOrTheWholeBaseName) {
    // The one extra byte is for the terminator, which makes the NUL the last byte of the heap
    // block. A comparison that trusts the length of a longer wanted name would read beyond it.
    const std::size_t size = std::strlen(GetParam().name) + 1;
    const auto text = std::make_unique<char[]>(size);
    std::memcpy(text.get(), GetParam().name, size);
    EXPECT_EQ(qm::nameMatches(text.get(), GetParam().wanted), GetParam().exact);
    EXPECT_EQ(qm::baseNameMatches(text.get(), GetParam().wanted), GetParam().base);
}

using namespace std::string_view_literals;

// The pairs differ by one feature at a time. "Hand  (2)" has the base "Hand ", so it fails against
// "Hand" and matches "Hand ". The sv literals keep their full length: "Ha\0"sv has three
// characters, whereas a plain literal would shrink to "Ha" and match.
INSTANTIATE_TEST_SUITE_P(
    ShorterLongerAndSuffixed, NameMatchingCases,
    testing::Values(MatchCase{"Hand", "Hand", true, true}, MatchCase{"Han", "Hand", false, false},
                    MatchCase{"", "Hand", false, false}, MatchCase{"Hand", "", false, false},
                    MatchCase{"", "", true, true}, MatchCase{"HandCtrl", "Hand", false, false},
                    MatchCase{"hand", "Hand", false, false}, MatchCase{"Hand\xC3\xA4", "Hand", false, false},
                    // The suffix must begin right after the wanted name, or after one space.
                    MatchCase{"Hand (2)", "Hand", false, true}, MatchCase{"Hand(2)", "Hand", false, true},
                    MatchCase{"Hand ()", "Hand", false, true}, MatchCase{"Hand (2)x", "Hand", false, true},
                    MatchCase{"Hand  (2)", "Hand", false, false}, MatchCase{"Hand  (2)", "Hand ", false, true},
                    MatchCase{"Hand (2)", "Hand ", false, false}, MatchCase{"Hand x(2)", "Hand", false, false},
                    MatchCase{"HandCtrl (2)", "Hand", false, false}, MatchCase{"(2)", "", false, true},
                    MatchCase{" (1)", "", false, true},
                    // No ")" after the first "(": the whole name is its base.
                    MatchCase{"Hand (2", "Hand", false, false}, MatchCase{"Hand (2", "Hand (2", true, true},
                    MatchCase{"Hand )(2", "Hand", false, false}, MatchCase{"Hand )(2", "Hand )(2", true, true},
                    // A "(" inside the wanted name: the name's first "(" is there, so a closed
                    // one strips more than the suffix.
                    MatchCase{"Hand (2)", "Hand (2)", true, false}, MatchCase{"Arm(L) (2)", "Arm", false, true},
                    MatchCase{"Arm(L) (2)", "Arm(L)", false, false}, MatchCase{"A(b)c", "A", false, true},
                    MatchCase{"A(b)c", "A(b)c", true, false},
                    // A wanted name holding a NUL is no text's.
                    MatchCase{"Ha", "Ha\0"sv, false, false}, MatchCase{"Ha", "Ha\0d"sv, false, false},
                    MatchCase{"", "\0"sv, false, false}));

TEST(ItemNameString, GivesTheHostsTextOrTheEmptyString) {
    fake::Host host;
    const int named = host.addItem("Shoulder");
    const int unnamed = host.addItem("");
    // This makes the item one without a name text, which is not the same as the empty name it was
    // added with.
    host.items[unnamed].named = false;
    EXPECT_EQ(qm::itemNameString(&host.itemInfo, fake::item(named)), "Shoulder");
    EXPECT_EQ(qm::itemNameString(&host.itemInfo, fake::item(unnamed)), "");
    // Without the item service there is nobody to ask, and the result is the same empty string.
    // Callers cannot tell the two cases apart.
    EXPECT_EQ(qm::itemNameString(nullptr, fake::item(named)), "");
}

}  // namespace
