// Drawing panel snapshots with cairo.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "standin/panels/font_fallback.h"
#include "standin/panels/panel_layout.h"
#include "standin/panels/panel_picture.h"
#include "standin/utf8.h"

namespace standin {

namespace {

// Components from 0 to 1, as cairo takes them.
struct Colour {
    double r, g, b;
};

constexpr Colour kPanelGrey{0.690, 0.690, 0.702};
constexpr Colour kOutline{0.16, 0.16, 0.17};
constexpr Colour kLight{0.882, 0.882, 0.890};
constexpr Colour kShade{0.420, 0.420, 0.431};
constexpr Colour kFieldFill{0.847, 0.851, 0.863};
constexpr Colour kButtonFill{0.776, 0.776, 0.788};
constexpr Colour kSelectedFill{0.384, 0.478, 0.620};
constexpr Colour kText{0.06, 0.06, 0.07};
constexpr Colour kGhostText{0.46, 0.46, 0.48};
constexpr Colour kWhite{0.98, 0.98, 0.99};
constexpr Colour kCaption{0.20, 0.22, 0.27};

// In a row 13 high this leaves 3 below the baseline for descenders.
constexpr int kBaseline = 10;  // from the top of a control row to the text's baseline
constexpr int kTextInset = 3;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

constexpr double kTitleFontSize = 9.0;

// Sets the font that both measuring and drawing take from the context, so it must be called before
// either. A change lasts until the next call.
void useFont(cairo_t* cr, bool title) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           title ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, title ? kTitleFontSize : kPanelFontSize);
}

// cairo stops drawing for good at the first text that is no UTF-8 (strictly checked); names from older scenes are
// often Latin-1, so such a text is read as Latin-1.
std::string drawable(const std::string& text) {
    // The choice is made for the whole text: a single byte that breaks UTF-8 makes every byte of
    // it a Latin-1 character.
    if (isValidUtf8(text)) return text;
    std::string out;
    // A Latin-1 character takes at most two bytes in UTF-8.
    out.reserve(text.size() * 2);
    for (const char c : text)
        appendLatin1(out, static_cast<unsigned char>(c));
    return out;
}

// Converts the text just as drawText does, so the width is that of what is drawn.
double measure(cairo_t* cr, const std::string& text) { return fallbackTextWidth(cr, drawable(text)); }

// Text from x on the baseline, clipped to the box [clipX, clipX + clipWidth).
void drawText(cairo_t* cr, const std::string& text, double x, double baseline, const Colour& colour, double clipX,
              double clipWidth) {
    if (text.empty() || clipWidth <= 0) return;
    // A clip can only be narrowed, not widened again, so it is set between save and restore;
    // otherwise all later drawing would stay inside this box.
    cairo_save(cr);
    // For a row at y the baseline is y + 10, so the box runs from y to y + 17, 4 below the row,
    // and descenders are not cut.
    cairo_rectangle(cr, clipX, baseline - kBaseline, clipWidth, kControlHeight + 4);
    cairo_clip(cr);
    setColour(cr, colour);
    cairo_move_to(cr, x, baseline);
    showFallbackText(cr, drawable(text));
    cairo_restore(cr);
}

// A box with a one-pixel bevel: light above and left for a raised one, the other way round
// for a sunken one.
void bevelBox(cairo_t* cr, double x, double y, double w, double h, const Colour& fill, bool raised) {
    if (w <= 1 || h <= 1) return;
    setColour(cr, fill);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, raised ? kLight : kShade);
    // Lines run through pixel centres: a line one wide at x + 0.5 covers exactly the pixel from x
    // to x + 1, where one at x would spread over two.
    cairo_move_to(cr, x + 0.5, y + h - 0.5);
    cairo_line_to(cr, x + 0.5, y + 0.5);
    cairo_line_to(cr, x + w - 0.5, y + 0.5);
    cairo_stroke(cr);
    setColour(cr, raised ? kShade : kLight);
    cairo_move_to(cr, x + w - 0.5, y + 0.5);
    cairo_line_to(cr, x + w - 0.5, y + h - 0.5);
    cairo_line_to(cr, x + 0.5, y + h - 0.5);
    cairo_stroke(cr);
}

void drawButton(cairo_t* cr, const std::string& label, double x, double y, double w, double h, bool selected,
                bool ghosted) {
    // A selected button is drawn sunken. Its fill stays the selected one when it is ghosted too;
    // only the text turns grey.
    bevelBox(cr, x, y, w, h, selected ? kSelectedFill : kButtonFill, !selected);
    // Centres the label: 14 wide in a button of 34, it starts 10 in. A label wider than the button
    // starts at its left edge and is clipped at the right.
    const double textX = x + std::max(0.0, (w - measure(cr, label)) / 2.0);
    const Colour& colour = ghosted ? kGhostText : (selected ? kWhite : kText);
    drawText(cr, label, std::round(textX), y + kBaseline + (h - kControlHeight) / 2.0, colour, x + 1, w - 2);
}

void drawListArrow(cairo_t* cr, double x, double y, bool ghosted) {
    // One narrower and two lower than its place, so that the field's own bevel stays visible
    // around it.
    bevelBox(cr, x, y + 1, kListArrowWidth - 1, kControlHeight - 2, kButtonFill, true);
    setColour(cr, ghosted ? kGhostText : kText);
    const double cx = x + (kListArrowWidth - 1) / 2.0;
    // With a row of 13 this is y + 8, so the triangle spans y + 5 to y + 9.
    const double cy = y + kControlHeight / 2.0 + 1.5;
    cairo_move_to(cr, cx - 3, cy - 3);
    cairo_line_to(cr, cx + 3, cy - 3);
    cairo_line_to(cr, cx, cy + 1);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void drawControl(cairo_t* cr, const ControlSnapshot& control) {
    const double x = control.x;
    const double y = control.y;
    const double fieldX = x + control.labelWidth;
    const Colour& textColour = control.ghosted ? kGhostText : kText;
    // The label is clipped to the width the snapshot gives it, so it cannot run into the field;
    // with a width of 0 nothing is drawn.
    drawText(cr, control.label, x, y + kBaseline, textColour, x, control.labelWidth);

    switch (control.kind) {
        case ControlKind::ItemList: {
            const double fieldWidth = control.fieldWidth;
            bevelBox(cr, fieldX, y, fieldWidth, kControlHeight, kFieldFill, false);
            // Keeps the text clear of the arrow: in a field 100 wide the room is 86, from 1 to 87,
            // and the arrow starts at 89. A field of 14 or less leaves no room, and drawText then
            // draws nothing.
            const double textRoom = fieldWidth - kListArrowWidth - kTextInset;
            // Without an item the text is grey even when the control is not ghosted.
            drawText(cr, control.valueText, fieldX + kTextInset, y + kBaseline,
                     control.item == nullptr ? kGhostText : textColour, fieldX + 1, textRoom);
            // A field too narrow for the arrow and its own edges goes without one.
            if (fieldWidth > kListArrowWidth + 2) {
                drawListArrow(cr, fieldX + fieldWidth - kListArrowWidth, y, control.ghosted);
            }
            break;
        }
        case ControlKind::Float:
            bevelBox(cr, fieldX, y, control.fieldWidth, kControlHeight, kFieldFill, false);
            drawText(cr, control.valueText, fieldX + kTextInset, y + kBaseline, textColour, fieldX + 1,
                     control.fieldWidth - 2);
            break;
        case ControlKind::Choice: {
            // The direction is told from the height alone: more than one row means stacked
            // buttons.
            const bool vertical = control.height > kControlHeight;
            double bx = fieldX;
            double by = y;
            for (std::size_t i = 0; i < control.choiceLabels.size(); ++i) {
                const std::string& label = control.choiceLabels[i];
                // Stacked buttons share the field's width; side by side, each is as wide as its
                // own label asks, and the next starts where it ends.
                const double w = vertical ? control.fieldWidth : choiceButtonWidth(label);
                // The sign is tested before the cast, which would turn -1 into a huge index. A
                // negative index, or one past the last label, leaves every button unselected.
                const bool selected = control.choiceIndex >= 0 && static_cast<std::size_t>(control.choiceIndex) == i;
                drawButton(cr, label, bx, by, w, kControlHeight, selected, control.ghosted);
                if (vertical) {
                    by += kControlHeight;
                } else {
                    bx += w;
                }
            }
            break;
        }
    }
}

struct Box {
    double x, y, w, h;
    // The comparisons are strict, so boxes that only touch do not overlap: one from 0 to 10 and
    // one starting at 10 are apart.
    bool overlaps(const Box& other) const {
        return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
    }
};

// Hidden controls are not drawn, so they do not count.
bool coversAControl(const Box& box, const PanelSnapshot& panel) {
    for (const ControlSnapshot& control : panel.controls) {
        if (!control.hidden &&
            box.overlaps({double(control.x), double(control.y), double(control.width), double(control.height)})) {
            return true;
        }
    }
    return false;
}

// The title and the OK and Cancel buttons at the bottom right, as the host's panels have them;
// each is left out where it would cover a control.
void drawTitleAndButtons(cairo_t* cr, const PanelSnapshot& panel, int width, int height) {
    constexpr int kMargin = 5;
    constexpr int kGap = 4;
    constexpr int kButtonHeight = 14;
    constexpr double kOkWidth = 34;
    constexpr double kCancelWidth = 44;
    // Placed from the bottom right corner: in a panel of 200 by 100 the buttons start at y 81,
    // Cancel at x 151 and OK at x 113.
    const double buttonsY = height - kMargin - kButtonHeight;
    const double cancelX = width - kMargin - kCancelWidth;
    const double okX = cancelX - kGap - kOkWidth;
    // The box takes in both buttons and the ring, so OK and Cancel are drawn or left out together.
    if (!coversAControl({okX - 1, buttonsY - 1, kOkWidth + kCancelWidth + kGap + 2, kButtonHeight + 2}, panel)) {
        // The default button has a dark ring, as it takes the Enter key.
        setColour(cr, kOutline);
        // Filled one pixel larger on each side than the button, which is then drawn over it and
        // leaves only the ring.
        cairo_rectangle(cr, okX - 1, buttonsY - 1, kOkWidth + 2, kButtonHeight + 2);
        cairo_fill(cr);
        drawButton(cr, "OK", okX, buttonsY, kOkWidth, kButtonHeight, false, false);
        drawButton(cr, "Cancel", cancelX, buttonsY, kCancelWidth, kButtonHeight, false, false);
    }

    // Must come before the title is measured, as its bold face and smaller size give another
    // width.
    useFont(cr, true);
    const double titleWidth = std::ceil(measure(cr, panel.title));
    // Aligned to the right like the buttons, but never left of the margin; a title too wide for
    // the panel starts there and is clipped at the right.
    const double titleX = std::max<double>(kMargin, width - kMargin - titleWidth);
    // Counted from the buttons' place even when they were left out, so the title does not move.
    const double baseline = buttonsY - 6;
    if (!coversAControl({titleX, baseline - 8, titleWidth, 10}, panel)) {
        drawText(cr, panel.title, std::round(titleX), baseline, kCaption, kMargin, width - 2 * kMargin);
    }
    // The controls are drawn after this and expect the normal font.
    useFont(cr, false);
}

void drawFrame(cairo_t* cr, int width, int height) {
    setColour(cr, kPanelGrey);
    // Paints the whole surface, so the frame has to be drawn before everything else.
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, kOutline);
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr);
    setColour(cr, kLight);
    // The bevel runs one pixel inside the outline, at 1.5 rather than 0.5, so neither covers the
    // other.
    cairo_move_to(cr, 1.5, height - 1.5);
    cairo_line_to(cr, 1.5, 1.5);
    cairo_line_to(cr, width - 1.5, 1.5);
    cairo_stroke(cr);
    setColour(cr, kShade);
    cairo_move_to(cr, width - 1.5, 1.5);
    cairo_line_to(cr, width - 1.5, height - 1.5);
    cairo_line_to(cr, 1.5, height - 1.5);
    cairo_stroke(cr);
}

// cairo hands over the PNG in pieces, which are appended in order. An exception must not pass
// through cairo's C code, so a failed allocation becomes a status that ends the writing and comes
// back to renderPanelPng.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool panelPicturesAvailable() { return true; }

// png is replaced only on success; on each failure it keeps what it held and error says which step
// failed.
bool renderPanelPng(const PanelSnapshot& panel, std::vector<unsigned char>& png, std::string& error, int scale) {
    if (scale < 1 || scale > kMaxPictureScale) {
        error = "the picture's scale must be a whole number from 1 to " + std::to_string(kMaxPictureScale);
        return false;
    }
    int width = 0;
    int height = 0;
    panelPictureSize(panel, width, height);
    // At scale 3 a panel of 200 by 100 gets 600 by 300 pixels. The surface is made before the
    // context, so the context is destroyed first.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale));
    // cairo reports a failure through the status of the object it returns, not through a null
    // pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot make the picture: ") + cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    // Drawn in the panel's own pixels; the scale only makes more of them.
    cairo_scale(cr, scale, scale);
    // Set before anything is measured or drawn, so that both use the same glyph widths. The
    // context keeps its own copy, and the options can be freed at once.
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted advances keep the drawn text as wide as the layout measured it.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    useFont(cr, false);

    drawFrame(cr, width, height);
    drawTitleAndButtons(cr, panel, width, height);
    // Drawn in the snapshot's order, so where controls overlap the later one is on top.
    for (const ControlSnapshot& control : panel.controls) {
        if (!control.hidden) drawControl(cr, control);
    }
    cairo_surface_flush(surface.get());
    // A context keeps its first error and ignores the drawing after it, so one check here answers
    // for all the calls above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw the picture: ") + cairo_status_to_string(cairo_status(cr));
        return false;
    }

    // Collected apart from png, so a failure halfway through the encoding leaves no partial
    // picture with the caller.
    std::vector<unsigned char> bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), appendBytes, &bytes);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot encode the picture: ") + cairo_status_to_string(status);
        return false;
    }
    png = std::move(bytes);
    return true;
}

}  // namespace standin
