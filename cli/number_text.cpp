/*
 * Turns numbers into text: a fixed count of decimals, the shortest digits that read back as the
 * same double, degrees, or a frame number. degrees() and frameText() go through fixed(), so they
 * share its words for NaN and infinity and its dropping of a meaningless minus.
 */
#include "cli/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace qm_cli {

std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result(text);
    // A tiny negative value would print as "-0.000", which reads like a sign that means something.
    if (result.find_first_not_of("-0.") == std::string::npos && result[0] == '-') result.erase(0, 1);
    return result;
}

std::string shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the end must come from result.ptr.
    return std::string(text, result.ptr);
}

std::string degrees(double radians, int decimals) {
    return fixed(radians * 180.0 / std::numbers::pi, decimals);
}

}  // namespace qm_cli

namespace qm_cli {

std::string frameText(double time, double fps) {
    const double frame = time * fps;
    const double whole = std::round(frame);
    // 2 s at 25 fps gives "50", 0.5 s gives "12.50".
    if (std::fabs(frame - whole) < 1e-6) return fixed(whole, 0);
    return fixed(frame, 2);
}

}  // namespace qm_cli
