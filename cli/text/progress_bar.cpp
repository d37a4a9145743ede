/*
 * Draws a progress line on stderr, redrawn in place, with an estimate of the time left. update and
 * updateShare take the progress and pass it to draw, except when a call comes too early or too
 * soon after the last drawing. finish erases the line, after which the bar stays off.
 */
#include "cli/text/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qm_cli {

namespace {

constexpr auto kDelayBeforeShowing = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
// The steps of a bar without counts.
constexpr std::size_t kShareSteps = 1000;

}  // namespace

// Off unless stderr is a terminal. A total of 0 also turns it off, so update never reaches the
// division by total_ in draw.
ProgressBar::ProgressBar(std::string label, std::size_t total)
    : label_(std::move(label)),
      total_(total),
      enabled_(::isatty(STDERR_FILENO) == 1 && total > 0),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

ProgressBar::ProgressBar(std::string label) : ProgressBar(std::move(label), kShareSteps) { counts_ = false; }

// Leaving the scope erases the line, also when an exception does it.
ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::updateShare(double done) {
    // Clamped first, since a negative double has no valid conversion to size_t. A share of 0.25
    // becomes step 250 of 1000.
    update(static_cast<std::size_t>(std::clamp(done, 0.0, 1.0) * static_cast<double>(total_)));
}

void ProgressBar::update(std::size_t done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // Work that ends within the delay shows no bar at all.
    if (now - start_ < kDelayBeforeShowing) return;
    if (shown_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    draw(done);
}

void ProgressBar::draw(std::size_t done) {
    done = std::min(done, total_);
    const double fraction = static_cast<double>(done) / static_cast<double>(total_);
    const int filled = static_cast<int>(fraction * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Assumes a steady pace: 10 s spent at 0.25 gives 10 * 0.75 / 0.25 = 30 s left. With nothing
    // done there is no pace to divide by.
    const double remaining = done > 0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
    const int width = counts_ ? std::fprintf(stderr, "\r%s [%s] %3d%% %zu/%zu  %.0fs left ", label_.c_str(), bar,
                                             static_cast<int>(fraction * 100.0), done, total_, remaining)
                              : std::fprintf(stderr, "\r%s [%s] %3d%%  %.0fs left ", label_.c_str(), bar,
                                             static_cast<int>(fraction * 100.0), remaining);
    // The widest line so far, which finish must cover where it erases with blanks.
    drawnWidth_ = std::max(drawnWidth_, width);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::finish() {
    if (!shown_) return;
        // Clear the line so that what follows starts on a clean one. A Windows console shows the
        // erase sequence as text unless told otherwise, so there the line is overwritten with blanks.
#ifdef _WIN32
    std::fprintf(stderr, "\r%*s\r", drawnWidth_, "");
#else
    std::fprintf(stderr, "\r\033[K");
#endif
    std::fflush(stderr);
    shown_ = false;
    // A later update must not draw over what is printed next.
    enabled_ = false;
}

}  // namespace qm_cli
