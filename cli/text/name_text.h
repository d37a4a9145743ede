// Names from scenes as the command shows them: control characters escaped, and the width they
// take on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace qm_cli {

// The name with control characters (U+0000 to U+001F, U+007F, U+0080 to U+009F) and bytes that
// are no UTF-8 written as \xNN, and backslashes doubled, so that a name cannot move the cursor,
// clear a line or pass for two cells.
std::string escapedName(const std::string& name);
// The text with control characters and bytes that are no UTF-8 written as \xNN, backslashes left
// as they are: for a whole message, whose names are escaped already and whose paths may hold
// Windows' backslashes.
std::string escapedControls(const std::string& text);
// The escaped name in double quotes, with quotes inside escaped: for messages.
std::string quotedName(const std::string& name);

// The columns the UTF-8 text takes on a terminal: 2 for East Asian wide and full-width
// characters (and most emoji), 0 for combining marks and zero-width characters, 1 otherwise;
// a byte that is no UTF-8 counts 1.
std::size_t displayWidth(const std::string& text);

}  // namespace qm_cli
