// Checks of numbers given on the command line, failing with a line that names the option.
#pragma once

namespace qm_cli {

// Throws CommandError "<option> must be a finite number, not <value>" for NaN and infinities.
void requireFinite(double value, const char* option);
// Also throws for a value that a float cannot hold: the plug-in keeps its settings in single
// precision, and one beyond that range would reach it as an infinity.
void requireSinglePrecision(double value, const char* option);

}  // namespace qm_cli
