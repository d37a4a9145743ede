// A plug-in file runs its own code while it is loaded, started and activated. Should that code
// crash, the command says so in its one error line before it dies of the signal, instead of
// vanishing without a word.
#pragma once

#include <csignal>
#include <string>

namespace qm_cli {

class PluginCrashReport {
public:
    // From here on a crash prints "quellomark: error: the plug-in file PATH crashed while it was
    // loaded and started (SIGNAL)".
    explicit PluginCrashReport(const std::string& path);
    // The signals' earlier handlers are back.
    ~PluginCrashReport();
    PluginCrashReport(const PluginCrashReport&) = delete;
    PluginCrashReport& operator=(const PluginCrashReport&) = delete;

private:
#ifndef _WIN32
    static constexpr int kSignalCount = 5;
    struct sigaction previous_[kSignalCount] = {};
#endif
};

}  // namespace qm_cli
