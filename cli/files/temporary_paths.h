// Temporary files and made folders that must not outlive the command, also when a signal ends it.
//
// The paths sit in a table that a signal handler can walk without allocating or locking:
// on SIGINT, SIGTERM, SIGPIPE and SIGHUP (SIGINT and SIGTERM on Windows) it unlinks the files, removes the (then empty) folders,
// and ends the process with the signal's default action, so that the caller still sees it die of
// that signal.
#pragma once

#include <csignal>
#include <string>

namespace qm_cli {

// Installs the handler for the signals above, except those ignored when the command started (as
// nohup leaves SIGHUP). Call once, early in main.
void installTemporaryPathCleanup();

enum class TemporaryKind { File, Folder };

// Registers a path to remove should a signal end the command; returns its slot for forget().
// Throws CommandError when the path is too long to hold.
int rememberTemporaryPath(const std::string& path, TemporaryKind kind);
// The path is gone or kept: a signal no longer removes it.
void forgetTemporaryPath(int slot) noexcept;

// Holds the cleanup signals back while it lives, so that making a path and registering it (or
// renaming it and forgetting it) is one step as far as a signal can tell.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() noexcept;
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t previous_;
#endif
};

}  // namespace qm_cli
