// The page `quellomark view` writes: one HTML file that holds the evaluated motion and the
// renderer, and opens from disk without a server or the network.
#pragma once

#include <cstddef>
#include <string>

#include "cli/files/output_files.h"
#include "cli/view/view_motion.h"

namespace qm_cli {

inline constexpr const char* kViewFormat = "quellomark-view";
inline constexpr int kViewFormatVersion = 1;

// A browser holds the motion as one text of base64 and then as one array: past some 2 million
// records (times x instances, some 300 MB of page) it no longer loads it. A bone's joint at a
// time takes 3 numbers of the 29 of a record.
inline constexpr std::size_t kMaxViewRecords = 2'000'000;

// Whether this build holds three.js, without which it writes no page.
bool viewPagesAvailable();

// Throws CommandError when a page of that many times, instances and bones could not be opened,
// or when this build holds no three.js.
void checkViewPage(std::size_t timeCount, std::size_t instanceCount, std::size_t boneCount);

struct ViewPageInfo {
    std::string sceneName;  // shown as the page's title
    double fps = 30.0;  // the scene's frame rate
};

// Throws CommandError.
void writeViewPage(OutputFile& out, const ViewMotion& motion, const ViewPageInfo& info);

}  // namespace qm_cli
