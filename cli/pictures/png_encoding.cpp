/*
 * Encodes a cairo image surface as a PNG in memory through libpng. encodePng checks the surface,
 * describes its pixels in a Rows and owns every buffer, while writeImage makes the libpng calls
 * that may jump out on an error. Whether any pixel is transparent is settled once, before writing,
 * because it fixes the colour type in the header, the size of the row buffer and the bytes
 * convertRow writes per pixel; these three must agree.
 */
#include "cli/pictures/png_encoding.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "cli/text/command_error.h"

namespace qm_cli {

namespace {

// A view of the surface's pixels, which stay owned by the surface. The stride is in bytes and may
// exceed width * 4.
struct Rows {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool alpha = false;  // any pixel not fully opaque
    bool argb = false;  // ARGB32 rather than RGB24
};

bool hasTransparency(const Rows& rows) {
    // The top byte of an RGB24 pixel is unused and holds no alpha, so it must not be read as one.
    if (!rows.argb) return false;
    for (int y = 0; y < rows.height; ++y) {
        // The row offset is computed in ptrdiff_t, as int could overflow on a large picture.
        const auto* pixel =
            reinterpret_cast<const std::uint32_t*>(rows.data + static_cast<std::ptrdiff_t>(y) * rows.stride);
        for (int x = 0; x < rows.width; ++x)
            if ((pixel[x] >> 24) != 0xffu) return true;
    }
    return false;
}

// One row as PNG samples. Cairo keeps colours premultiplied by alpha; the PNG holds them divided
// again, rounded as cairo's writer rounds them, and a fully transparent pixel as four zeros.
void convertRow(const Rows& rows, int y, unsigned char* out) {
    const auto* pixel =
        reinterpret_cast<const std::uint32_t*>(rows.data + static_cast<std::ptrdiff_t>(y) * rows.stride);
    for (int x = 0; x < rows.width; ++x) {
        const std::uint32_t p = pixel[x];
        const unsigned r = (p >> 16) & 0xffu;
        const unsigned g = (p >> 8) & 0xffu;
        const unsigned b = p & 0xffu;
        // Without transparency every alpha is 255 or unused, so the premultiplied colours are
        // already the final ones.
        if (!rows.alpha) {
            *out++ = static_cast<unsigned char>(r);
            *out++ = static_cast<unsigned char>(g);
            *out++ = static_cast<unsigned char>(b);
            continue;
        }
        const unsigned a = p >> 24;
        if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128
            // = 128. The zero alpha was handled above, as it would divide by zero.
            out[0] = static_cast<unsigned char>((r * 255 + a / 2) / a);
            out[1] = static_cast<unsigned char>((g * 255 + a / 2) / a);
            out[2] = static_cast<unsigned char>((b * 255 + a / 2) / a);
            out[3] = static_cast<unsigned char>(a);
        }
        out += 4;
    }
}

// libpng hands over the output piece by piece; the io pointer is the string given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// libpng reports errors by a long jump back here, so this function holds nothing that needs a
// destructor: the row buffer and the output belong to the caller.
bool writeImage(png_structp png, png_infop info, const Rows& rows, unsigned char* row, std::string* out) {
    // setjmp returns 0 when first called and non-zero when libpng jumps back, so a failure in any
    // call below ends here. It has to come before those calls.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
                 rows.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < rows.height; ++y) {
        convertRow(rows, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string encodePng(cairo_surface_t* surface) {
    // Finishes pending drawing, so that the memory read below holds the final pixels.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        throw CommandError("cannot encode a picture: its pixels are in a format the encoder does not take");
    Rows rows;
    rows.data = cairo_image_surface_get_data(surface);
    rows.width = cairo_image_surface_get_width(surface);
    rows.height = cairo_image_surface_get_height(surface);
    rows.stride = cairo_image_surface_get_stride(surface);
    rows.argb = format == CAIRO_FORMAT_ARGB32;
    if (rows.data == nullptr || rows.width <= 0 || rows.height <= 0)
        throw CommandError("cannot encode a picture: it has no pixels");
    rows.alpha = hasTransparency(rows);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(static_cast<std::size_t>(rows.width) * (rows.alpha ? 4 : 3));
    std::string out;
    // After a failure out may hold part of a file; the throw below discards it.
    const bool written = info != nullptr && writeImage(png, info, rows, row.data(), &out);
    // Runs after success and failure alike, and before the throw, so the libpng structures are
    // freed either way. It accepts null pointers, which covers a failed creation.
    png_destroy_write_struct(&png, &info);
    if (!written) throw CommandError("cannot encode a picture: libpng failed");
    return out;
}

}  // namespace qm_cli
