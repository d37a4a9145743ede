// A progress bar on stderr for work that takes longer than about a second.
//
// It shows only when stderr is a terminal, appears once the work has run for a second, redraws at
// most ten times a second and clears its line when done, so that piped or logged runs never see it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace qm_cli {

class ProgressBar {
public:
    ProgressBar(std::string label, std::size_t total);
    // A bar for work known only as a share done (reading or writing a file), without counts.
    explicit ProgressBar(std::string label);
    ~ProgressBar();  // finish()
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::size_t done);
    void updateShare(double done);  // 0 to 1, for the bar without counts
    void finish();

private:
    void draw(std::size_t done);

    std::string label_;
    std::size_t total_;
    bool counts_ = true;
    bool enabled_;
    bool shown_ = false;
    int drawnWidth_ = 0;  // of the line last drawn, to blank it where the terminal knows no erase
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace qm_cli
