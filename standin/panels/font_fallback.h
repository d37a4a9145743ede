// Text in any script the machine's fonts hold: each character is drawn with the first font, in
// fontconfig's order for the pictures' family ("DejaVu Sans"), that has a glyph for it. Builds
// with cairo only (the panel pictures and the quellomark command's charts).
#pragma once

#include <cairo.h>

#include <string>

namespace standin {

// Width of the text in the context's current font size; the weight comes from the context's
// current font face (a toy face, as cairo_select_font_face sets it).
double fallbackTextWidth(cairo_t* cr, const std::string& utf8);
// Shows the text at the current point, as cairo_show_text does.
void showFallbackText(cairo_t* cr, const std::string& utf8);

// Frees the fonts held for this; call before cairo's and fontconfig's own caches are reset.
void releaseFontFallbacks();

}  // namespace standin
