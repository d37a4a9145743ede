// Numbers as the command's tables and messages show them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/text/number_text.h"

namespace qm_cli {
namespace {

// The name is not only a label: the generator at the end of the table returns it as the test's
// name suffix, so it must be unique within its table and hold only letters, digits and
// underscores.
struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's own
// namespace; without it a failure would dump the struct's raw bytes.
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

constexpr double kInf = std::numeric_limits<double>::infinity();

// Each table has its own empty fixture, because the instantiation is tied to the tests by the
// fixture's name and its parameter type.
class CliFixedTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(CliFixedTextTest, Reads) { EXPECT_EQ(fixed(GetParam().value, GetParam().decimals), GetParam().text); }

// 1.25 is exact in binary, a true tie, so one decimal gives the even digit: 1.2. The sign depends
// on the rounded digits: -0.00001 at three decimals becomes zero and loses it, while -0.001 still
// has a nonzero digit and keeps it. The 60 decimals of 0.1 are the 55 of the stored double
// followed by five zeros.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliFixedTextTest,
    testing::Values(
        FixedCase{"Zero", 0.0, 4, "0.0000"}, FixedCase{"NoDecimals", 12.0, 0, "12"},
        FixedCase{"RoundsUp", -12.3456, 2, "-12.35"}, FixedCase{"TieOfTheExactValueToEven", 1.25, 1, "1.2"},
        FixedCase{"NegativeZero", -0.0, 3, "0.000"}, FixedCase{"TinyNegativeShowsNoSign", -0.00001, 3, "0.000"},
        FixedCase{"SmallNegativeKeepsItsSign", -0.001, 3, "-0.001"},
        FixedCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 4, "nan"},
        FixedCase{"Infinity", kInf, 4, "inf"}, FixedCase{"NegativeInfinity", -kInf, 2, "-inf"},
        // Longer than any fixed buffer of a few dozen characters: every digit is there.
        FixedCase{
            "HundredDigits", 1e100, 4,
            "10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469985856815104"
            ".0000"},
        FixedCase{"ManyDecimals", 0.1, 60, "0.100000000000000005551115123125782702118158340454101562500000"}),
    [](const testing::TestParamInfo<FixedCase>& param) { return std::string(param.param.name); });

// The largest doubles have 309 digits before the point.
TEST(CliFixedText, WritesTheLargestDoublesWhole) {
    for (const double value : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        const std::string text = fixed(value, 4);
        const std::size_t sign = value < 0 ? 1 : 0;
        // The 5 is the point and four decimals, so the sizes are 314 and 315. This must be an
        // ASSERT: on a text shorter than five characters the substr below would throw.
        ASSERT_EQ(text.size(), sign + 309 + 5) << text;
        EXPECT_EQ(text.substr(text.size() - 5), ".0000");
        // Every digit is written, so reading the text back must give the identical double, with no
        // tolerance.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

// With angle set the key is in radians and is shown in degrees with angleDecimals; otherwise it is
// a length, for which angleDecimals must have no effect.
struct KeyCase {
    const char* name;
    std::optional<double> key;
    bool angle;
    int angleDecimals;
    const char* text;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class CliKeyTextTest : public testing::TestWithParam<KeyCase> {};

TEST_P(CliKeyTextTest, Reads) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyText(c.key, c.angle, c.angleDecimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliKeyTextTest,
                         testing::Values(KeyCase{"MissingAngle", std::nullopt, true, 3, "-"},
                                         KeyCase{"MissingLength", std::nullopt, false, 3, "-"},
                                         KeyCase{"AngleInDegrees", 1.5707963267948966, true, 3, "90.000"},
                                         KeyCase{"AngleWithOtherDecimals", -0.7461788654327393, true, 2, "-42.75"},
                                         // Lengths keep their four decimals whatever the angles take.
                                         KeyCase{"Length", 0.123456, false, 2, "0.1235"},
                                         KeyCase{"LengthWithoutAngleDecimals", 2.0, false, 0, "2.0000"}),
                         [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

// The expected text is time times fps: 0.1 s at 30 is frame 3, written whole, while 0.01 s falls
// at 0.3 and takes two decimals. Times before zero give negative frames.
struct FrameCase {
    const char* name;
    double time;
    double fps;
    const char* text;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class CliFrameTextTest : public testing::TestWithParam<FrameCase> {};

TEST_P(CliFrameTextTest, Reads) { EXPECT_EQ(frameText(GetParam().time, GetParam().fps), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cli, CliFrameTextTest,
                         testing::Values(FrameCase{"OnAFrame", 0.1, 30.0, "3"},
                                         FrameCase{"BetweenFrames", 0.01, 30.0, "0.30"},
                                         FrameCase{"BeforeTheStart", -0.2, 10.0, "-2"}),
                         [](const testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.name); });

// Numbers of pictures and legends, for bones from millimetres to hundreds of units.
TEST(CliReadableText, KeepsFiveSignificantDigitsInPlainDecimals) {
    // 756.756 has six significant digits and rounds to 756.76, but 12345678 keeps all eight, since
    // digits before the point are not rounded away. Only the very small 2.5e-9 takes an exponent.
    const std::pair<double, const char*> cases[] = {
        {0.0025225, "0.0025225"}, {756.756, "756.76"}, {1.8, "1.8"}, {0.0008, "0.0008"}, {-0.25, "-0.25"}, {0.0, "0"},
        {12345678.0, "12345678"}, {2.5e-9, "2.5e-09"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(readable(value), text) << value;
}

}  // namespace
}  // namespace qm_cli
