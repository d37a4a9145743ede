// The picture entries of a build without cairo (the Win32 build): every picture asked for fails
// with one line that says why, and the commands that draw pictures unasked leave them out.
#include "cli/text/command_error.h"
#include "cli/pictures/chart.h"
#include "cli/pictures/drawing_caches.h"

namespace qm_cli {

bool picturesAvailable() { return false; }

std::string renderPng(const Figure&) { throw CommandError(kNoPicturesText); }

void releaseDrawingCaches() {}

}  // namespace qm_cli
