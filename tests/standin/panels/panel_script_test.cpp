// The text form of panel scripts: what reads, what is refused, and the way back to text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/panels/panel_script.h"

namespace {

using standin::ControlAddress;
using standin::PanelAction;

TEST(PanelActionText, ReadsEveryKindOfAction) {
    // The control ends at the first colon after it, so "Hand:Ctrl" stays one item name. A "#"
    // splits off a number only when digits follow and a label stands before it: "All  #1" is the
    // label "All  " with number 1, while "a#b" and "#2" are labels as a whole. Blanks in labels
    // count and are kept.
    const struct {
        const char* text;
        PanelAction expected;
    } cases[] = {
        {"pick:1:HandCtrl", PanelAction::pick(ControlAddress::at(1), "HandCtrl")},
        {"pick:Items:Hand:Ctrl", PanelAction::pick(ControlAddress::labelled("Items"), "Hand:Ctrl")},
        {"pick:All  #1:Hand", PanelAction::pick(ControlAddress::labelled("All  ", 1), "Hand")},
        {"pick:a#b:x", PanelAction::pick(ControlAddress::labelled("a#b"), "x")},
        {"pick:#2:x", PanelAction::pick(ControlAddress::labelled("#2"), "x")},
        {"pick-none:5", PanelAction::pickNone(ControlAddress::at(5))},
        {"choose:0:2", PanelAction::choose(ControlAddress::at(0), 2)},
        {"choose:      #1:0", PanelAction::choose(ControlAddress::labelled("      ", 1), 0)},
        {"type:Max Stretch(0-1.0):0.25", PanelAction::type(ControlAddress::labelled("Max Stretch(0-1.0)"), "0.25")},
        {"type:9:", PanelAction::type(ControlAddress::at(9), "")},
        {"ok", PanelAction::ok()},
        {"cancel", PanelAction::cancel()},
        {"snapshot", PanelAction::snapshot()},
        {"snapshot:after pick", PanelAction::snapshot("after pick")},
    };
    for (const auto& c : cases) {
        PanelAction action;
        std::string error;
        ASSERT_TRUE(standin::parsePanelAction(c.text, action, error)) << c.text << ": " << error;
        EXPECT_EQ(action, c.expected) << c.text;
        // The round trip compares actions and not texts, so toText may spell an action differently
        // from the input as long as it reads back equal.
        PanelAction again;
        ASSERT_TRUE(standin::parsePanelAction(action.toText(), again, error)) << action.toText();
        EXPECT_EQ(again, action) << "round trip of " << c.text;
    }
}

// Written out bare, the label "12" would read as index 12 and "a#3" as label "a" with number 3, so
// toText has to mark such labels. The overlong digits need it too, because a bare number too large
// for an index is refused and not taken as a label.
TEST(PanelActionText, LabelsThatLookLikeIndicesSurviveTheRoundTrip) {
    for (const PanelAction& action : {PanelAction::pick(ControlAddress::labelled("12"), "x"),
                                      PanelAction::pick(ControlAddress::labelled("a#3"), "x"),
                                      PanelAction::choose(ControlAddress::labelled("A", 4), 1),
                                      // Digits too many for an index are still a label, and must read back as one.
                                      PanelAction::pick(ControlAddress::labelled("99999999999999999999"), "X"),
                                      PanelAction::pick(ControlAddress::labelled("b#99999999999999999999"), "X")}) {
        PanelAction again;
        std::string error;
        ASSERT_TRUE(standin::parsePanelAction(action.toText(), again, error)) << action.toText() << ": " << error;
        EXPECT_EQ(again, action) << action.toText();
    }
}

TEST(PanelActionText, RefusesMalformedActionsWithOneLine) {
    const struct {
        // A std::string with an explicit length is needed for the NUL case: its 12 characters
        // include the NUL, where a C string would end after "Ha".
        std::string text;
        const char* mentions;
    } cases[] = {
        {"", "unknown action"},
        {"press:1", "unknown action \"press\""},
        {"OK", "unknown action"},
        {"ok:now", "ok takes nothing"},
        {"pick", "needs a control"},
        {"pick:1", "needs a control and a value"},
        {"pick::Hand", "control is missing"},
        {"pick:1:", "needs an item name"},
        {"pick-none", "needs a control"},
        {"pick-none:", "control is missing"},
        {"choose:3:", "button index"},
        {"choose:3:-1", "button index"},
        {"choose:3:1x", "button index"},
        {"choose:3:99999999999", "button index"},
        {"pick:99999999999:x", "too large"},
        {std::string("pick:1:Ha\0nd", 12), "NUL"},
        {"unknown\x01\x7f", "\\x01\\x7F"},
        {std::string(standin::kMaxActionTextLength + 1, 'a'), "longer than"},
    };
    for (const auto& c : cases) {
        PanelAction action;
        std::string error;
        EXPECT_FALSE(standin::parsePanelAction(c.text, action, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " gave: " << error;
        // Whatever the input holds, the message must stay a single short line. Control bytes are
        // therefore quoted as escapes such as \x01, and overlong text must not swell it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_LT(error.size(), 200u) << error;
    }
}

TEST(PanelScriptText, ReadsOneActionPerLineAndNamesTheBadLine) {
    std::vector<PanelAction> actions;
    std::string error;
    // One text covers a comment line, both kinds of line end, an empty line and a last line
    // without a line end. Only the three actions count.
    ASSERT_TRUE(standin::parsePanelScript("# pick the elbow\r\npick:1:ElbowCtrl\r\n\ntype:9:0.25\nok", actions, error))
        << error;
    EXPECT_EQ(actions, (std::vector<PanelAction>{PanelAction::pick(ControlAddress::at(1), "ElbowCtrl"),
                                                 PanelAction::type(ControlAddress::at(9), "0.25"), PanelAction::ok()}));

    // Lines are counted from 1. The two good lines before the bad one must not reach the caller: a
    // partial result would have size 2, not the 3 left from the read above.
    EXPECT_FALSE(standin::parsePanelScript("ok\ncancel\nchoose:1:x\n", actions, error));
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_EQ(actions.size(), 3u) << "a failed read leaves the earlier result";

    std::string tooLong;
    // The loop condition includes the limit itself, so the script has exactly one action too many.
    for (std::size_t i = 0; i <= standin::kMaxScriptActions; ++i)
        tooLong += "ok\n";
    EXPECT_FALSE(standin::parsePanelScript(tooLong, actions, error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

TEST(TypedNumber, ReadsWhatAFloatFieldTakes) {
    // Blanks and tabs around the number are dropped and one leading sign is allowed. Hexadecimal,
    // a decimal comma, a second sign, infinities, NaN and values beyond the range of a double,
    // such as 1e999, do not read.
    const struct {
        const char* text;
        bool reads;
        double value;
    } cases[] = {
        {"0.25", true, 0.25}, {" 1.5 ", true, 1.5}, {"+2", true, 2.0},   {"-0.2", true, -0.2}, {"1e-3", true, 0.001},
        {"\t7\t", true, 7.0}, {"", false, 0},       {"  ", false, 0},    {"abc", false, 0},    {"1.5.2", false, 0},
        {"1,5", false, 0},    {"+-1", false, 0},    {"++1", false, 0},   {"+ 1", false, 0},    {"nan", false, 0},
        {"inf", false, 0},    {"-inf", false, 0},   {"1e999", false, 0}, {"0x10", false, 0},   {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        // No row has -99 as its value, so a failed read that still writes to the output shows up.
        double value = -99.0;
        EXPECT_EQ(standin::readTypedNumber(c.text, value), c.reads) << '"' << c.text << '"';
        EXPECT_EQ(value, c.reads ? c.value : -99.0) << "\"" << c.text << "\" is left alone unless it reads";
    }
}

}  // namespace
