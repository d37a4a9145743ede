#include "cli/pictures/drawing_caches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace qm_cli {

void releaseDrawingCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace qm_cli
