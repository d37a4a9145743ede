#include "cli/session/plugin_crash_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cli/text/name_text.h"

namespace qm_cli {

#ifdef _WIN32
// Windows reports a crash in a library with a dialog or an event of its own.
PluginCrashReport::PluginCrashReport(const std::string&) {}
PluginCrashReport::~PluginCrashReport() {}
#else
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Made before the plug-in runs: the handler only writes it out.
char crashLine[8192];
std::size_t crashLineLength = 0;

extern "C" void reportPluginCrash(int signal) {
    if (crashLineLength > 0) {
        (void)!::write(STDERR_FILENO, crashLine, crashLineLength);
        const char* name = sigabbrev_np(signal);
        (void)!::write(STDERR_FILENO, " (SIG", 5);
        if (name) (void)!::write(STDERR_FILENO, name, std::strlen(name));
        (void)!::write(STDERR_FILENO, ")\n", 2);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Returning runs the crashing instruction again, now with the default action; a signal that
    // was raised is raised again.
    ::raise(signal);
}

}  // namespace

PluginCrashReport::PluginCrashReport(const std::string& path) {
    const std::string line =
        "quellomark: error: the plug-in file " + escapedControls(path) + " crashed while it was loaded and started";
    crashLineLength = std::min(line.size(), sizeof crashLine);
    std::memcpy(crashLine, line.data(), crashLineLength);
    struct sigaction action {};
    action.sa_handler = reportPluginCrash;
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < kSignalCount; ++k)
        ::sigaction(kCrashSignals[k], &action, &previous_[k]);
}

PluginCrashReport::~PluginCrashReport() {
    for (int k = 0; k < kSignalCount; ++k)
        ::sigaction(kCrashSignals[k], &previous_[k], nullptr);
    crashLineLength = 0;
}
#endif

}  // namespace qm_cli
