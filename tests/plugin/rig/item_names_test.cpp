// Item names and the count suffix.
#include <gtest/gtest.h>

#include <ostream>

#include "support/fake_host.h"
#include "rig/item_names.h"

namespace {

struct SuffixCase {
    const char* name;
    const char* base;
};

void PrintTo(const SuffixCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class StripCountSuffix : public testing::TestWithParam<SuffixCase> {};

TEST_P(StripCountSuffix, KeepsThePartBeforeTheFirstClosedParenthesis) {
    EXPECT_EQ(qm::withoutCountSuffix(GetParam().name), GetParam().base);
}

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
    EXPECT_FALSE(qm::nameMatches(nullptr, ""));
    EXPECT_TRUE(qm::baseNameMatches("HandCtrl (2)", "HandCtrl"));
    EXPECT_FALSE(qm::baseNameMatches("HandCtrl (2)", "HandCtrl (2)"));
    EXPECT_FALSE(qm::baseNameMatches(nullptr, ""));
}

TEST(ItemNameString, GivesTheHostsTextOrTheEmptyString) {
    fake::Host host;
    const int named = host.addItem("Shoulder");
    const int unnamed = host.addItem("");
    host.items[unnamed].named = false;
    EXPECT_EQ(qm::itemNameString(&host.itemInfo, fake::item(named)), "Shoulder");
    EXPECT_EQ(qm::itemNameString(&host.itemInfo, fake::item(unnamed)), "");
    EXPECT_EQ(qm::itemNameString(nullptr, fake::item(named)), "");
}

}  // namespace
