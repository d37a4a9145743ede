// The font and drawing caches that cairo and fontconfig keep for the life of the process.
#pragma once

namespace qm_cli {

// Frees them, so that leak checkers see a clean exit. Call once, when nothing draws any more.
void releaseDrawingCaches();

}  // namespace qm_cli
