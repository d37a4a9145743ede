// Numbers as text for tables and messages.
#pragma once

#include <optional>
#include <string>

namespace qm_cli {

// Fixed notation with the given decimals; "nan", "inf" and "-inf" as such; -0 shows as 0.
std::string fixed(double value, int decimals);
// The shortest text that reads back as the same double (e.g. "0.1", "2", "1e-07").
std::string shortest(double value);
void appendShortest(std::string& text, double value);  // the same, at the text's end
// About five significant digits, in plain decimals for the sizes of scenes (millimetres to
// thousands of units), trailing zeros dropped: 0.0025225, 756.76, 1.8, 0.0008.
std::string readable(double value);
// Radians as degrees with the given decimals.
std::string degrees(double radians, int decimals);

// Decimals of lengths in tables.
inline constexpr int kLengthDecimals = 4;
// A key of a solver channel for a table: "-" when there is none, an angle (radians) in degrees
// with angleDecimals, a length with kLengthDecimals.
std::string keyText(const std::optional<double>& key, bool angle, int angleDecimals);

}  // namespace qm_cli

namespace qm_cli {

// The frame number of a time at the rate: "12" on a frame, "12.50" between frames.
std::string frameText(double time, double fps);

}  // namespace qm_cli
