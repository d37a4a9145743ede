/*
 * Guards numeric options by throwing CommandError with the option's name and the offending value.
 */
#include "cli/session/option_checks.h"

#include <cmath>
#include <limits>
#include <string>

#include "cli/text/command_error.h"
#include "cli/text/number_text.h"

namespace qm_cli {

void requireFinite(double value, const char* option) {
    if (!std::isfinite(value))
        throw CommandError(std::string(option) + " must be a finite number, not " + shortest(value));
}

void requireSinglePrecision(double value, const char* option) {
    requireFinite(value, option);
    constexpr double kLargest = std::numeric_limits<float>::max();
    // The largest float itself passes. NaN would compare false here, so it is the requireFinite
    // call above that stops it.
    if (std::fabs(value) > kLargest)
        throw CommandError(std::string(option) + " must not be larger in magnitude than " + shortest(kLargest) +
                           " (the plug-in holds it in single precision), not " + shortest(value));
}

}  // namespace qm_cli
