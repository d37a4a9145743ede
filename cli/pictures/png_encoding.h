// PNG files of the command's pictures, encoded for speed: the charts are flat colours and lines,
// which compress well without filtering, so the fastest setting takes a fifth of the time of
// cairo's own writer for files about a third larger.
#pragma once

#include <cairo.h>

#include <string>

namespace qm_cli {

// The PNG of an ARGB32 or RGB24 image surface, with the pixels cairo's own PNG writer gives: an
// opaque picture as RGB, one with any transparency as RGBA (colours divided by their alpha as cairo
// divides them). Throws CommandError when the surface is of another format or libpng fails.
std::string encodePng(cairo_surface_t* surface);

}  // namespace qm_cli
