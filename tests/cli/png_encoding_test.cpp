// The pictures' PNG encoder against cairo's own PNG writer: both files, read back by cairo, must
// hold the same pixels, for opaque pictures, for pictures with transparent and half-transparent
// pixels, and for surfaces without alpha.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/pictures/png_encoding.h"

namespace qm_cli {
namespace {

struct Closure {
    const std::string* bytes;
    std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* c = static_cast<Closure*>(closure);
    if (c->bytes->size() - c->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, c->bytes->data() + c->at, length);
    c->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The pixels of a PNG as cairo reads it, row by row without the stride's padding, and its format.
struct Decoded {
    cairo_format_t format = CAIRO_FORMAT_INVALID;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

Decoded decode(const std::string& png) {
    Closure closure{&png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &closure);
    Decoded out;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        out.format = cairo_image_surface_get_format(surface);
        out.width = cairo_image_surface_get_width(surface);
        out.height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < out.height; ++y)
            out.pixels.insert(out.pixels.end(), data + y * stride, data + y * stride + out.width * 4);
    }
    cairo_surface_destroy(surface);
    return out;
}

std::string cairosOwn(cairo_surface_t* surface) {
    std::string bytes;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface, appendBytes, &bytes), CAIRO_STATUS_SUCCESS);
    return bytes;
}

// A chart-like picture: a background (opaque or not), a line and a dot that antialias, and a patch
// of every alpha from 0 to 255 in a ramp of colours where `alphaRamp` asks for it.
cairo_surface_t* drawn(cairo_format_t format, bool opaqueBackground, bool alphaRamp) {
    cairo_surface_t* surface = cairo_image_surface_create(format, 300, 200);
    cairo_t* cr = cairo_create(surface);
    if (opaqueBackground) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
    cairo_set_line_width(cr, 1.7);
    cairo_move_to(cr, 10, 190);
    cairo_curve_to(cr, 80, 10, 160, 180, 290, 15);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.8, 0.3, 0.1);
    cairo_arc(cr, 60.3, 40.7, 17.2, 0.0, 6.283185307179586);
    cairo_fill(cr);
    if (alphaRamp) {
        for (int a = 0; a < 256; ++a) {
            cairo_set_source_rgba(cr, (a % 7) / 6.0, (a % 13) / 12.0, (a % 5) / 4.0, a / 255.0);
            cairo_rectangle(cr, 20 + (a % 64) * 4, 120 + (a / 64) * 4, 4, 4);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

struct EncodingCase {
    const char* name;
    cairo_format_t format;
    bool opaqueBackground;
    bool alphaRamp;
};

class PngEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(PngEncodingTest, HoldsThePixelsCairosWriterHolds) {
    const EncodingCase& c = GetParam();
    cairo_surface_t* surface = drawn(c.format, c.opaqueBackground, c.alphaRamp);
    const Decoded ours = decode(encodePng(surface));
    const Decoded reference = decode(cairosOwn(surface));
    cairo_surface_destroy(surface);
    ASSERT_EQ(reference.width, 300);
    EXPECT_EQ(ours.format, reference.format);  // RGB for an opaque picture, RGBA otherwise
    EXPECT_EQ(ours.width, reference.width);
    EXPECT_EQ(ours.height, reference.height);
    EXPECT_TRUE(ours.pixels == reference.pixels);
}

INSTANTIATE_TEST_SUITE_P(Cli, PngEncodingTest,
                         testing::Values(EncodingCase{"Opaque", CAIRO_FORMAT_ARGB32, true, false},
                                         EncodingCase{"TransparentBackground", CAIRO_FORMAT_ARGB32, false, false},
                                         EncodingCase{"EveryAlpha", CAIRO_FORMAT_ARGB32, false, true},
                                         EncodingCase{"NoAlphaChannel", CAIRO_FORMAT_RGB24, true, true}),
                         [](const testing::TestParamInfo<EncodingCase>& p) { return std::string(p.param.name); });

TEST(PngEncoding, RefusesASurfaceOfAnotherFormat) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 10);
    EXPECT_ANY_THROW(encodePng(surface));
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace qm_cli
