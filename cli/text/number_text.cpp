#include "cli/text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string_view>

namespace qm_cli {

std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    decimals = std::max(decimals, 0);
    // Nearly every number fits the buffer on the stack; a double's fixed notation may need up to
    // 309 digits before the point, and the decimals asked for, which the heap's text holds.
    char small[128];
    std::string large;
    char* first = small;
    char* last = small + sizeof small;
    auto written = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    if (written.ec == std::errc::value_too_large) {
        large.resize(std::numeric_limits<double>::max_exponent10 + 4 + static_cast<std::size_t>(decimals));
        first = large.data();
        last = first + large.size();
        written = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    }
    if (written.ec != std::errc()) return shortest(value);
    std::string_view text(first, static_cast<std::size_t>(written.ptr - first));
    // A tiny negative value would print as "-0.000", which reads like a sign that means something.
    if (text.find_first_not_of("-0.") == std::string_view::npos && text[0] == '-') text.remove_prefix(1);
    return std::string(text);
}

std::string shortest(double value) {
    std::string text;
    appendShortest(text, value);
    return text;
}

void appendShortest(std::string& text, double value) {
    if (std::isnan(value)) {
        text += "nan";
        return;
    }
    if (std::isinf(value)) {
        text += value > 0 ? "inf" : "-inf";
        return;
    }
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

std::string readable(double value) {
    if (!std::isfinite(value) || value == 0.0) return fixed(value, 0);
    constexpr int kSignificant = 5;
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // Beyond these sizes plain decimals grow too long to read.
    if (magnitude < -6 || magnitude > 9) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*g", kSignificant, value);
        return text;
    }
    std::string text = fixed(value, std::max(0, kSignificant - 1 - magnitude));
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string degrees(double radians, int decimals) { return fixed(radians * 180.0 / std::numbers::pi, decimals); }

std::string keyText(const std::optional<double>& key, bool angle, int angleDecimals) {
    if (!key) return "-";
    return angle ? degrees(*key, angleDecimals) : fixed(*key, kLengthDecimals);
}

}  // namespace qm_cli

namespace qm_cli {

std::string frameText(double time, double fps) {
    const double frame = time * fps;
    const double whole = std::round(frame);
    if (std::fabs(frame - whole) < 1e-6) return fixed(whole, 0);
    return fixed(frame, 2);
}

}  // namespace qm_cli
