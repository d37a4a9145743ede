// Standard output and standard error as the command's own outputs: a report that could not be
// written is a failure, not a success with an empty file.
#pragma once

#include <string>

namespace qm_cli {

// Flushes standard output; throws CommandError ("cannot write standard output: ...") when a
// write to it failed, now or before.
void checkStandardOutput();

// Flushes both streams at the end of the command; the message for the first that failed, or
// empty when both were written.
std::string standardStreamsProblem();

}  // namespace qm_cli
