/*
 * Measures a PNG in one pass over its pixels, comparing each with the top-left one. Cairo decodes
 * the file, and the surface is released on both ways out.
 */
#include "png_picture.h"

#include <cairo.h>

#include <cstdint>
#include <set>

namespace qm_cli_test {

namespace {

// The pictures keep their text and lines this far from their sides.
constexpr int kSideColumns = 3;

}  // namespace

PictureFacts readPicture(const std::string& path) {
    PictureFacts facts;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the surface's status, and even that surface must be
    // destroyed; the caller then gets read as false.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return facts;
    }
    cairo_surface_flush(surface);
    facts.read = true;
    facts.width = cairo_image_surface_get_width(surface);
    facts.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto pixel = [&](int x, int y) {
        // Rows are stride bytes apart, padding included. The mask drops the top byte, which is
        // alpha or unused.
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x) & 0xffffffu;
    };
    const std::uint32_t background = pixel(0, 0);
    std::set<std::uint32_t> colours;
    long ink = 0;
    for (int y = 0; y < facts.height; ++y) {
        for (int x = 0; x < facts.width; ++x) {
            const std::uint32_t p = pixel(x, y);
            ink += p != background ? 1 : 0;
            // At width 100 these are columns 0 to 2 and 97 to 99.
            if (p != background && (x < kSideColumns || x >= facts.width - kSideColumns)) facts.inkAtSides = true;
            if (colours.size() < 1000) colours.insert(p);
        }
    }
    // The cast avoids integer division: 50 of 200 pixels gives 0.25, not 0.
    facts.inkShare = facts.width * facts.height > 0 ? static_cast<double>(ink) / (facts.width * facts.height) : 0.0;
    facts.colours = static_cast<int>(colours.size());
    cairo_surface_destroy(surface);
    return facts;
}

}  // namespace qm_cli_test
