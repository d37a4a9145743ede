/*
 * Releases from the top down: fallback fonts, then cairo's static data, then fontconfig beneath
 * them.
 */
#include "cli/pictures/drawing_caches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "standin/panels/font_fallback.h"

namespace qm_cli {

void releaseDrawingCaches() {
    standin::releaseFontFallbacks();
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace qm_cli
