#include "cli/files/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/text/command_error.h"

namespace qm_cli {

namespace {

// The reason of a failed write: the flush's own when it failed; the system's reason for an earlier
// failed write is gone by then.
std::string streamProblem(std::FILE* stream, const char* name) {
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    if (flushed && !std::ferror(stream)) return {};
    const int reason = errno;
    std::clearerr(stream);
    return std::string("cannot write ") + name + ": " +
           (reason != 0 ? std::strerror(reason) : "an earlier write to it failed");
}

}  // namespace

void checkStandardOutput() {
    const std::string problem = streamProblem(stdout, "standard output");
    if (!problem.empty()) throw CommandError(problem);
}

std::string standardStreamsProblem() {
    const std::string out = streamProblem(stdout, "standard output");
    const std::string err = streamProblem(stderr, "standard error");
    return out.empty() ? err : out;
}

}  // namespace qm_cli
