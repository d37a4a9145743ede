#include "cli/files/temporary_paths.h"

#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <csignal>
#include <cstring>
#include <new>

#include "cli/text/command_error.h"
#include "cli/files/native_system.h"

namespace qm_cli {

namespace {

constexpr int kSlotsPerBlock = 64;
constexpr std::size_t kPathBytes = 4096;
#ifdef _WIN32
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGPIPE, SIGHUP};
#endif

struct Slot {
    volatile std::sig_atomic_t used = 0;
    TemporaryKind kind = TemporaryKind::File;
    char path[kPathBytes] = {};
};

// The slots come in blocks chained one after the other: a command with many outputs (the pictures
// of a scene with many rigs) adds a block, and a block once linked never moves, so the handler can
// walk the chain while the main thread adds to it.
struct SlotBlock {
    Slot slots[kSlotsPerBlock];
    std::atomic<SlotBlock*> next{nullptr};
};
static_assert(std::atomic<SlotBlock*>::is_always_lock_free);

// Written only by the main thread; the handler only reads it. Blocks after the first live until
// the process ends.
SlotBlock firstBlock;

template <typename Visit>
void forEachSlot(Visit visit) {
    for (SlotBlock* block = &firstBlock; block; block = block->next.load(std::memory_order_acquire)) {
        for (Slot& slot : block->slots)
            visit(slot);
    }
}

extern "C" void removeTemporaryPaths(int signal) {
    const int savedErrno = errno;
    forEachSlot([](Slot& slot) {
        if (slot.used && slot.kind == TemporaryKind::File) removeFile(slot.path);
    });
    // A made folder may hold another made folder: as many passes as there are folders empties
    // them deepest first whatever order they were registered in.
    int folders = 0;
    forEachSlot([&](const Slot& slot) { folders += slot.used && slot.kind == TemporaryKind::Folder ? 1 : 0; });
    for (int pass = 0; pass < folders; ++pass) {
        forEachSlot([](Slot& slot) {
            if (slot.used && slot.kind == TemporaryKind::Folder) removeFolder(slot.path);
        });
    }
    errno = savedErrno;
    // The handler stays installed until here, so that a second signal close behind the first (as
    // `timeout` sends one to the command and one to its group) waits for the clean-up instead of
    // ending the process halfway through it. The signal stays blocked until the handler returns
    // and then ends the process with its default action.
#ifdef _WIN32
    std::signal(signal, SIG_DFL);  // the C library has reset it already
#else
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
#endif
    ::raise(signal);
}

}  // namespace

void installTemporaryPathCleanup() {
#ifdef _WIN32
    for (const int signal : kCleanupSignals) {
        if (std::signal(signal, removeTemporaryPaths) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
#else
    for (const int signal : kCleanupSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporaryPaths;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        // One cleanup at a time: the other signals wait until it has ended the process.
        for (const int other : kCleanupSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

int rememberTemporaryPath(const std::string& path, TemporaryKind kind) {
    if (path.size() >= kPathBytes) throw CommandError("the path " + path + " is too long");
    int index = 0;
    for (SlotBlock* block = &firstBlock;; block = block->next.load(std::memory_order_relaxed)) {
        for (Slot& slot : block->slots) {
            if (!slot.used) {
                slot.kind = kind;
                std::memcpy(slot.path, path.c_str(), path.size() + 1);
                // The handler must see the whole path before it sees the slot in use.
                std::atomic_signal_fence(std::memory_order_seq_cst);
                slot.used = 1;
                return index;
            }
            ++index;
        }
        if (!block->next.load(std::memory_order_relaxed)) {
            SlotBlock* added = new (std::nothrow) SlotBlock;
            if (!added) throw CommandError("no memory left for the names of the temporary files");
            block->next.store(added, std::memory_order_release);
        }
    }
}

void forgetTemporaryPath(int slot) noexcept {
    if (slot < 0) return;
    SlotBlock* block = &firstBlock;
    for (; block && slot >= kSlotsPerBlock; slot -= kSlotsPerBlock)
        block = block->next.load(std::memory_order_relaxed);
    if (!block) return;
    block->slots[slot].used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

#ifdef _WIN32
// Windows has no signal mask; its two signals come from the console, on a thread of their own.
CleanupSignalsHeld::CleanupSignalsHeld() noexcept {}
CleanupSignalsHeld::~CleanupSignalsHeld() {}
#else
CleanupSignalsHeld::CleanupSignalsHeld() noexcept {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kCleanupSignals)
        sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
#endif

}  // namespace qm_cli
