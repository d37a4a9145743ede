/*
 * Draws a figure on a cairo image surface and returns it as PNG bytes. renderPng() places the
 * title and footnote, divides the rest into cells and hands each to drawChart(), which settles the
 * axis ranges and the plot area, fixes both in a Mapping, and then draws grid, labels, clipped
 * data, frame and legend through it. The cairo context is the state they share: font, colour, line
 * width and dash stay set until changed, so the font must be chosen before text is measured or
 * drawn. Drawing errors also stay on the context and are checked once, after the last chart.
 */
#include "cli/pictures/chart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "cli/text/command_error.h"
#include "cli/pictures/picture_mark.h"
#include "cli/pictures/png_encoding.h"
#include "standin/panels/font_fallback.h"

namespace qm_cli {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr double kFigureTitleSize = 18.0;
constexpr double kChartTitleSize = 14.0;
constexpr double kLabelSize = 12.5;
constexpr double kTickSize = 11.0;
constexpr double kLegendSize = 11.5;
constexpr double kLeftMargin = 78.0;  // room for the y ticks and the y axis label
constexpr double kAxisLabelSpace = 30.0;  // the rotated y axis label
constexpr double kTitleInset = 12.0;  // titles keep this far from the edges of their picture or chart

struct Rect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    bool contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// Maps data coordinates into the plot rectangle (y grows upwards in data, downwards on the page).
struct Mapping {
    // In pixels, and held as a copy: a change to the plot area after the Mapping is built does not
    // reach it.
    Rect area;
    AxisRange xr;
    AxisRange yr;
    // Divides by the range's length, so low and high must differ; padded() sees to that for ranges
    // taken from the data. With the area at x 78 and 500 wide, 5 in a range of 0 to 10 lands on 78
    // + 0.5 * 500 = 328.
    double px(double x) const { return area.x + (x - xr.low) / (xr.high - xr.low) * area.w; }
    double py(double y) const { return area.y + area.h - (y - yr.low) / (yr.high - yr.low) * area.h; }
};

void setColor(cairo_t* cr, const Rgb& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Sets face, weight and size together, so nothing of the previous font is left over. Whatever was
// set last is what textWidth(), fittedText() and drawText() work with.
void setFont(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) { return standin::fallbackTextWidth(cr, text); }

// Draws text with its anchor at (x, y): ax 0 left, 0.5 centre, 1 right; ay 0 top, 0.5 middle,
// 1 baseline.
void drawText(cairo_t* cr, const std::string& text, double x, double y, double ax, double ay) {
    // The ascent belongs to the font, not to the text, so labels anchored at their top share one
    // baseline whatever letters they hold.
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    double baseline = y;
    if (ay == 0.0) {
        baseline = y + font.ascent;
    } else if (ay == 0.5) {
        // Half the height of a digit or a capital, which sits on the baseline.
        cairo_text_extents_t digit;
        cairo_text_extents(cr, "0", &digit);
        // y_bearing is negative for a glyph above the baseline: a digit 8 pixels high gives -8,
        // and the baseline goes 4 pixels below y.
        baseline = y - digit.y_bearing / 2;
    }
    cairo_move_to(cr, x - ax * textWidth(cr, text), baseline);
    standin::showFallbackText(cr, text);
}

// The text as wide as `width` at most in the current font: a text too wide keeps its start and
// its end, whole characters of them, around an ellipsis, two thirds of them from the start.
std::string fittedText(cairo_t* cr, const std::string& text, double width) {
    if (text.empty() || textWidth(cr, text) <= width) return text;
    // A byte of the form 10xxxxxx continues a character, so it is no place to cut. The other bytes
    // each start one.
    std::vector<std::size_t> starts;  // of the UTF-8 characters, and the end
    for (std::size_t at = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80) starts.push_back(at);
    const std::size_t count = starts.size();
    // With the end as an extra entry, a tail of no characters cuts at text.size() and yields an
    // empty string instead of reading past the list.
    starts.push_back(text.size());
    const auto shortened = [&](std::size_t keep) {
        // Keeping 9 characters takes 6 from the start and 3 from the end; keeping 2 takes both
        // from the start.
        const std::size_t tail = keep / 3;
        return text.substr(0, starts[keep - tail]) + "\u2026" + text.substr(starts[count - tail]);
    };
    // The most characters that fit; widths grow with them, so a search by halves finds it.
    std::size_t low = 0;
    // The whole text is already known to be too wide, so at least one character has to go.
    std::size_t high = count - 1;
    while (low < high) {
        // Rounded up so that the search ends: with low 3 and high 4 a mid of 3 could set low to 3
        // again for ever, while 4 moves one of the two ends.
        const std::size_t mid = (low + high + 1) / 2;
        if (textWidth(cr, shortened(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    const std::string fitted = shortened(low);
    // With no character kept the ellipsis itself may still be too wide; then nothing is drawn.
    return textWidth(cr, fitted) <= width ? fitted : std::string();
}

// A title centred on `centre` as far as the room between `left` and `right` allows, shortened
// to fit it.
void drawTitle(cairo_t* cr, const std::string& title, double centre, double left, double right, double y) {
    const std::string fitted = fittedText(cr, title, right - left);
    const double w = textWidth(cr, fitted);
    // A title 300 wide, centred on 100 between 12 and 400, would start at -50 and is moved to 12.
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    drawText(cr, fitted, std::clamp(centre - w / 2, left, std::max(left, right - w)), y, 0.0, 0.0);
}

bool finite(double v) { return std::isfinite(v); }

// The data's extent over the series (and the spans and marks for x).
void dataExtent(const Chart& chart, AxisRange& xr, AxisRange& yr, bool& anyX, bool& anyY) {
    // Inverted infinities let the first finite value set both ends. If none comes they stay
    // infinite, so anyX and anyY must be looked at before the ranges are used.
    xr = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    yr = xr;
    anyX = anyY = false;
    const auto addX = [&](double v) {
        if (!finite(v)) return;
        xr.low = std::min(xr.low, v);
        xr.high = std::max(xr.high, v);
        anyX = true;
    };
    const auto addY = [&](double v) {
        if (!finite(v)) return;
        yr.low = std::min(yr.low, v);
        yr.high = std::max(yr.high, v);
        anyY = true;
    };
    for (const LineSeries& s : chart.series) {
        // Vectors of unequal length are read up to the shorter one, here as in drawSeries() and
        // drawLegend().
        const std::size_t n = std::min(s.x.size(), s.y.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Both coordinates must be finite: a point that is not drawn must not widen the other
            // axis either.
            if (!finite(s.x[i]) || !finite(s.y[i])) continue;
            addX(s.x[i]);
            addY(s.y[i]);
        }
    }
    for (const ShadedSpan& span : chart.spans) {
        addX(span.from);
        addX(span.to);
    }
    for (const MarkLine& mark : chart.marks)
        addX(mark.x);
    // This also sets anyY, so a chart without points gets the range 0 to 0, which padded() turns
    // into -0.5 to 0.5.
    if (chart.includeZeroY) addY(0.0);
}

// Adds `share` of the span at each end: 0 to 10 with 0.03 becomes -0.3 to 10.3. The result has a
// length above zero also for no data or one repeated value, which Mapping and niceStep() need in
// order to divide and take a logarithm.
AxisRange padded(AxisRange r, bool any, double share) {
    if (!any) return {0.0, 1.0};
    double span = r.high - r.low;
    const double size = std::max(std::fabs(r.low), std::fabs(r.high));
    // Compared with the size of the values, so that rounding noise on a constant does not count as
    // a span. A constant 0.005 becomes 0.0045 to 0.0055, and a constant 0 becomes -0.5 to 0.5.
    if (!(span > 1e-12 * size)) {
        // Constant data: a margin of its own size, so that millimetres are not lost in a unit.
        const double half = size > 0.0 ? size * 0.1 : 0.5;
        return {r.low - half, r.high + half};
    }
    return {r.low - span * share, r.high + span * share};
}

// Rounds span / wanted to 1, 2, 5 or 10 times a power of ten. A span of 10.6 with 4 wanted gives
// 2.65 and so a step of 2; over -0.3 to 10.3 that makes six ticks, so `wanted` is an aim and not a
// limit. The span must be above zero.
double niceStep(double span, int wanted) {
    const double raw = span / std::max(1, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / magnitude;
    const double nice = mantissa < 1.5 ? 1.0 : mantissa < 3.0 ? 2.0 : mantissa < 7.0 ? 5.0 : 10.0;
    return nice * magnitude;
}

std::vector<double> ticks(const AxisRange& r, double step) {
    std::vector<double> out;
    // The first multiple of the step inside the range. The slack of a billionth of a step keeps a
    // tick that sits on the range's end from being lost to rounding.
    const double first = std::ceil(r.low / step - 1e-9) * step;
    // Repeated adding may leave a tiny remainder where zero is meant; it is stored as 0.0 so that
    // no "-0" is printed. The cap of 100 bounds the list whatever the step.
    for (double v = first; v <= r.high + step * 1e-9 && out.size() < 100; v += step)
        out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return out;
}

std::string tickText(double value, double step) {
    // As many decimals as the step needs: 0.05 has a logarithm of about -1.3, floored to -2, so
    // two; 20 gives none. The 1e-9 keeps a power of ten whose logarithm comes out a hair low from
    // gaining a decimal.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One row of the legend. legendItems() fills it by position in braces, so the order of the fields
// matters there.
struct LegendItem {
    enum class Kind { Line, Span, Mark, Scale } kind;
    std::string label;
    Rgb color;
    double alpha = 1.0;
    bool dashed = false;
    bool line = true;
    double width = 2.0;
    double markerRadius = 0.0;
};

// Rows come in the order spans, marks, series, colour scale. Spans, marks and series without a
// label are left out; a scale gets its row whatever its label.
std::vector<LegendItem> legendItems(const Chart& chart) {
    std::vector<LegendItem> items;
    for (const ShadedSpan& span : chart.spans) {
        // A faint band, such as one with the default alpha of 0.15, is shown at 0.25 here so that
        // its small sample can still be seen.
        if (!span.label.empty())
            items.push_back({LegendItem::Kind::Span, span.label, span.color, std::max(span.alpha, 0.25)});
    }
    for (const MarkLine& mark : chart.marks) {
        if (!mark.label.empty()) items.push_back({LegendItem::Kind::Mark, mark.label, mark.color, 1.0, mark.dashed});
    }
    for (const LineSeries& s : chart.series) {
        if (!s.label.empty())
            items.push_back(
                {LegendItem::Kind::Line, s.label, s.color, s.alpha, s.dashed, s.line, s.width, s.markerRadius});
    }
    if (chart.scale) {
        // Holds only the text before the colour bar. drawLegend() adds highText itself when it
        // measures and when it draws.
        items.push_back({LegendItem::Kind::Scale, chart.scale->label + "  " + chart.scale->lowText, colors::kInk});
    }
    return items;
}

// Draws the sample from x to x + w with y as its middle, the same y at which drawLegend() centres
// the row's text.
void strokeSample(cairo_t* cr, const LegendItem& item, double x, double y, double w) {
    switch (item.kind) {
        case LegendItem::Kind::Span:
            setColor(cr, item.color, item.alpha);
            cairo_rectangle(cr, x, y - 6, w, 12);
            cairo_fill(cr);
            break;
        case LegendItem::Kind::Mark:
        case LegendItem::Kind::Line:
            if (item.line || item.kind == LegendItem::Kind::Mark) {
                setColor(cr, item.color, item.alpha);
                cairo_set_line_width(cr, item.kind == LegendItem::Kind::Mark ? 1.5 : item.width);
                if (item.dashed) {
                    const double dash[] = {6.0, 4.0};
                    cairo_set_dash(cr, dash, 2, 0);
                }
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + w, y);
                cairo_stroke(cr);
                // The dash stays on the context, so without this the next sample and the lines
                // after it would be dashed too.
                cairo_set_dash(cr, nullptr, 0, 0);
            }
            if (item.markerRadius > 0) {
                setColor(cr, item.color, item.alpha);
                // At least 3 pixels in radius, so that series drawn with tiny dots can still be
                // told apart by colour.
                cairo_arc(cr, x + w / 2, y, std::max(item.markerRadius, 3.0), 0, 2 * std::numbers::pi);
                cairo_fill(cr);
            }
            break;
        case LegendItem::Kind::Scale:
            for (int i = 0; i < 20; ++i) {
                // Dividing by 19 makes the 20 slices run from exactly 0 to exactly 1. Each is half
                // a pixel wider than its share, which covers the seams between neighbours.
                setColor(cr, sequentialColor(i / 19.0));
                cairo_rectangle(cr, x + w * i / 20.0, y - 5, w / 20.0 + 0.5, 10);
                cairo_fill(cr);
            }
            break;
    }
}

void drawLegend(cairo_t* cr, const Chart& chart, const Mapping& map) {
    const std::vector<LegendItem> items = legendItems(chart);
    if (items.empty()) return;
    setFont(cr, kLegendSize);
    constexpr double kSampleWidth = 28.0;
    constexpr double kRow = 19.0;
    constexpr double kPad = 8.0;
    double textMax = 0.0;
    for (const LegendItem& item : items) {
        std::string text = item.label;
        if (item.kind == LegendItem::Kind::Scale) text += "  " + chart.scale->highText;
        // A scale's bar is drawn twice as wide as a sample, so its row needs one more sample width
        // than the box already allows for.
        textMax = std::max(textMax, textWidth(cr, text) + (item.kind == LegendItem::Kind::Scale ? kSampleWidth : 0));
    }
    // Three pads: before the sample, between sample and text, and after the text. A widest text of
    // 100 gives 24 + 28 + 100 = 152.
    const double w = kPad * 3 + kSampleWidth + textMax;
    const double h = kPad * 2 + kRow * static_cast<double>(items.size()) - 4;

    // The corner that hides the least of the data: points and lines, sampled every few pixels.
    const Rect& a = map.area;
    // The order decides ties, since min_element returns the first of equal counts: top right, top
    // left, bottom right, bottom left. A chart without series therefore has its legend at the top
    // right.
    const Rect corners[] = {{a.x + a.w - w - 8, a.y + 8, w, h},
                            {a.x + 8, a.y + 8, w, h},
                            {a.x + a.w - w - 8, a.y + a.h - h - 8, w, h},
                            {a.x + 8, a.y + a.h - h - 8, w, h}};
    std::size_t covered[4] = {0, 0, 0, 0};
    constexpr double kClearance = 8.0;  // data this close to the box still counts as hidden
    // In a small plot the boxes can overlap, and one point then counts against several corners.
    const auto count = [&](double px, double py) {
        for (int c = 0; c < 4; ++c) {
            const Rect around{corners[c].x - kClearance, corners[c].y - kClearance, corners[c].w + 2 * kClearance,
                              corners[c].h + 2 * kClearance};
            covered[c] += around.contains(px, py) ? 1 : 0;
        }
    };
    for (const LineSeries& s : chart.series) {
        const std::size_t n = std::min(s.x.size(), s.y.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!finite(s.x[i]) || !finite(s.y[i])) continue;
            const double x1 = map.px(s.x[i]);
            const double y1 = map.py(s.y[i]);
            count(x1, y1);
            // Only stretches that drawSeries() really draws are sampled: none for series of dots
            // alone, none across a gap.
            if (!s.line || i == 0 || !finite(s.x[i - 1]) || !finite(s.y[i - 1])) continue;
            const double x0 = map.px(s.x[i - 1]);
            const double y0 = map.py(s.y[i - 1]);
            // About one sample every 4 pixels, 400 steps at most for a segment. One of 100 pixels
            // has 25 steps and 24 samples between its ends, which are counted as points
            // themselves.
            const int steps = std::min(400, static_cast<int>(std::hypot(x1 - x0, y1 - y0) / 4.0));
            for (int k = 1; k < steps; ++k) {
                const double f = static_cast<double>(k) / steps;
                count(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
            }
        }
    }
    const Rect box = corners[std::min_element(covered, covered + 4) - covered];

    cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    // Keeps the path, so that the border is stroked along the same rectangle.
    cairo_fill_preserve(cr);
    setColor(cr, colors::kGrey, 0.6);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);

    // The middle of the first row, not its top: both samples and labels are centred on y.
    double y = box.y + kPad + kRow / 2 - 2;
    for (const LegendItem& item : items) {
        const double sx = box.x + kPad;
        if (item.kind == LegendItem::Kind::Scale) {
            setColor(cr, colors::kInk);
            const std::string low = chart.scale->label + "  " + chart.scale->lowText + " ";
            drawText(cr, low, sx, y, 0.0, 0.5);
            // The bar starts where the text before it ends, so a scale row does not line up with
            // the samples of the other rows.
            const double barX = sx + textWidth(cr, low) + 2;
            strokeSample(cr, item, barX, y, kSampleWidth * 2);
            setColor(cr, colors::kInk);
            drawText(cr, " " + chart.scale->highText, barX + kSampleWidth * 2, y, 0.0, 0.5);
        } else {
            strokeSample(cr, item, sx, y, kSampleWidth);
            setColor(cr, colors::kInk);
            drawText(cr, item.label, sx + kSampleWidth + kPad, y, 0.0, 0.5);
        }
        y += kRow;
    }
}

void drawSeries(cairo_t* cr, const LineSeries& s, const Mapping& map) {
    const std::size_t n = std::min(s.x.size(), s.y.size());
    // Serves the line and the dots alike; nothing below changes it.
    setColor(cr, s.color, s.alpha);
    if (s.line) {
        cairo_set_line_width(cr, s.width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        if (s.dashed) {
            const double dash[] = {7.0, 5.0};
            cairo_set_dash(cr, dash, 2, 0);
        }
        // False means that the next finite point starts a new piece. A single point between two
        // gaps gets a move without a line, which draws nothing, so it shows only if the series has
        // markers.
        bool drawing = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!finite(s.x[i]) || !finite(s.y[i])) {
                drawing = false;
                continue;
            }
            if (drawing) {
                cairo_line_to(cr, map.px(s.x[i]), map.py(s.y[i]));
            } else {
                cairo_move_to(cr, map.px(s.x[i]), map.py(s.y[i]));
                drawing = true;
            }
        }
        // One stroke for all pieces, so that a half-transparent line does not darken where it
        // crosses itself.
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    if (s.markerRadius > 0.0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!finite(s.x[i]) || !finite(s.y[i])) continue;
            // Without a new sub-path cairo_arc would join each dot to the previous one with a
            // straight edge.
            cairo_new_sub_path(cr);
            cairo_arc(cr, map.px(s.x[i]), map.py(s.y[i]), s.markerRadius, 0, 2 * std::numbers::pi);
        }
        cairo_fill(cr);
    }
}

void drawChart(cairo_t* cr, const Chart& chart, const Rect& cell) {
    const double titleSpace = chart.title.empty() ? 14.0 : 36.0;
    // A titled cell of 600 by 350 leaves 600 - 78 - 22 = 500 by 350 - 36 - 56 = 258 for the plot;
    // the 56 below hold the tick labels and the x axis label.
    Rect area{cell.x + kLeftMargin, cell.y + titleSpace, cell.w - kLeftMargin - 22, cell.h - titleSpace - 56};
    // A cell this small stays blank, without even its title.
    if (area.w < 20 || area.h < 20) return;

    AxisRange xr;
    AxisRange yr;
    bool anyX = false;
    bool anyY = false;
    dataExtent(chart, xr, yr, anyX, anyY);
    // A range given by the chart is taken as it is, without a margin.
    xr = chart.xRange ? *chart.xRange : padded(xr, anyX, 0.03);
    yr = chart.yRange ? *chart.yRange : padded(yr, anyY, 0.08);
    if (chart.sameScale) {
        // Widen whichever range is short for its side so that both axes show one scale.
        const double unitsPerPixel = std::max((xr.high - xr.low) / area.w, (yr.high - yr.low) / area.h);
        // Widening about the middle keeps what was visible. Ranges of 10 by 10 on 500 by 250
        // pixels need 0.02 and 0.04 units a pixel; 0.04 wins, so x grows to 20 and y stays at 10.
        // A range set by the chart can be widened here too.
        const double xc = (xr.low + xr.high) / 2;
        const double yc = (yr.low + yr.high) / 2;
        xr = {xc - unitsPerPixel * area.w / 2, xc + unitsPerPixel * area.w / 2};
        yr = {yc - unitsPerPixel * area.h / 2, yc + unitsPerPixel * area.h / 2};
    }
    // Long tick labels (bones of millimetres, hundreds of units) push the plot to the right.
    {
        // Depends on the height alone, which the wider margin leaves unchanged, so the step found
        // again for the grid is the one measured here.
        const double yStep = niceStep(yr.high - yr.low, std::max(3, static_cast<int>(area.h / 55)));
        setFont(cr, kTickSize);
        double widest = 0.0;
        for (const double y : ticks(yr, yStep))
            widest = std::max(widest, textWidth(cr, tickText(y, yStep)));
        const double margin = std::max(kLeftMargin, widest + 7 + kAxisLabelSpace);
        // Labels 60 wide need 60 + 7 + 30 = 97 instead of 78. With sameScale the area must stay as
        // it is: the ranges were fitted to its width, and a narrower plot would make the two
        // scales differ.
        if (margin > kLeftMargin && !chart.sameScale) {
            area.x = cell.x + margin;
            area.w = cell.w - margin - 22;
            if (area.w < 20) return;
        }
    }
    // Built only now that the area and both ranges are final.
    const Mapping map{area, xr, yr};

    if (!chart.title.empty()) {
        setFont(cr, kChartTitleSize, true);
        setColor(cr, colors::kInk);
        // Centred on the plot, but allowed to spread over the whole cell before it is shortened.
        drawTitle(cr, chart.title, area.x + area.w / 2, cell.x + kTitleInset, cell.x + cell.w - kTitleInset,
                  cell.y + 12);
    }

    // Grid and ticks.
    const double xStep = niceStep(xr.high - xr.low, std::max(3, static_cast<int>(area.w / 90)));
    // One tick is aimed at for about every 55 pixels of height and every 90 of width, since labels
    // are wider than they are high, with at least 3 wanted.
    const double yStep = niceStep(yr.high - yr.low, std::max(3, static_cast<int>(area.h / 55)));
    const std::vector<double> xTicks = ticks(xr, xStep);
    const std::vector<double> yTicks = ticks(yr, yStep);
    cairo_set_line_width(cr, 1.0);
    setColor(cr, colors::kGridLine);
    for (const double x : xTicks) {
        // The half puts a line one pixel wide on the middle of a pixel; on a whole coordinate it
        // would be smeared over two.
        cairo_move_to(cr, std::round(map.px(x)) + 0.5, area.y);
        cairo_line_to(cr, std::round(map.px(x)) + 0.5, area.y + area.h);
    }
    for (const double y : yTicks) {
        cairo_move_to(cr, area.x, std::round(map.py(y)) + 0.5);
        cairo_line_to(cr, area.x + area.w, std::round(map.py(y)) + 0.5);
    }
    cairo_stroke(cr);
    setFont(cr, kTickSize);
    setColor(cr, colors::kInk);
    for (const double x : xTicks)
        drawText(cr, tickText(x, xStep), map.px(x), area.y + area.h + 6, 0.5, 0.0);
    for (const double y : yTicks)
        drawText(cr, tickText(y, yStep), area.x - 7, map.py(y), 1.0, 0.5);

    // Axis labels.
    setFont(cr, kLabelSize);
    drawText(cr, chart.xLabel, area.x + area.w / 2, area.y + area.h + 27, 0.5, 0.0);
    // Turns the page by a quarter so that the label reads upwards, centred on the plot's height.
    // Without the restore everything after it would be drawn turned and shifted.
    cairo_save(cr);
    cairo_translate(cr, cell.x + 16, area.y + area.h / 2);
    cairo_rotate(cr, -std::numbers::pi / 2);
    drawText(cr, chart.yLabel, 0, 0, 0.5, 0.5);
    cairo_restore(cr);

    // Everything data-driven is clipped to the plot area.
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    // Lasts until the restore below, which also drops the round line caps and joins set by
    // drawSeries(). Spans, marks and series are drawn in that order, so the data lies on top.
    cairo_clip(cr);
    for (const ShadedSpan& span : chart.spans) {
        setColor(cr, span.color, span.alpha);
        // A span may be given with its ends in either order.
        const double x0 = map.px(std::min(span.from, span.to));
        const double x1 = map.px(std::max(span.from, span.to));
        // At least one pixel wide, so that a very short span does not vanish.
        cairo_rectangle(cr, x0, area.y, std::max(1.0, x1 - x0), area.h);
        cairo_fill(cr);
    }
    for (const MarkLine& mark : chart.marks) {
        setColor(cr, mark.color);
        cairo_set_line_width(cr, 1.5);
        if (mark.dashed) {
            const double dash[] = {6.0, 4.0};
            cairo_set_dash(cr, dash, 2, 0);
        }
        cairo_move_to(cr, map.px(mark.x), area.y);
        cairo_line_to(cr, map.px(mark.x), area.y + area.h);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    for (const LineSeries& s : chart.series)
        drawSeries(cr, s, map);
    cairo_restore(cr);

    setColor(cr, colors::kInk, 0.8);
    cairo_set_line_width(cr, 1.0);
    // Drawn after the clip is gone, which would cut off the outer part of the line, and over any
    // data that touches the edge.
    cairo_rectangle(cr, std::round(area.x) + 0.5, std::round(area.y) + 0.5, std::round(area.w), std::round(area.h));
    cairo_stroke(cr);

    // Last, so that its box covers the data instead of being crossed by it.
    drawLegend(cr, chart, map);
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// The failure in the command's words: cairo's own texts ("invalid value (typically too big) for
// the size of the input") do not say what the user can do.
CommandError drawingError(const Figure& figure, cairo_status_t status) {
    std::string text = "cannot draw a picture of " + std::to_string(figure.width) + " by " +
                       std::to_string(figure.height) + " pixels: ";
    if (status == CAIRO_STATUS_INVALID_SIZE)
        text += "a picture can be at most " + std::to_string(kLargestPictureSide) + " pixels a side";
    else if (status == CAIRO_STATUS_NO_MEMORY)
        text += "there is not enough memory";
    else
        text += "the drawing library failed (cairo status " + std::to_string(static_cast<int>(status)) + ")";
    return CommandError(text);
}

}  // namespace

// True without a test, as this source cannot be built without cairo.
bool picturesAvailable() { return true; }

std::string renderPng(const Figure& figure) {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, figure.width, figure.height));
    // cairo does not return null on failure but a surface in an error state, so the status has to
    // be asked for before drawing starts.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw drawingError(figure, cairo_surface_status(surface.get()));
    // Declared after the surface, so it is destroyed before it.
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();

    // A new ARGB32 surface is fully transparent; this gives the picture a white page.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    double top = 0.0;
    if (!figure.title.empty()) {
        setFont(cr, kFigureTitleSize, true);
        setColor(cr, colors::kInk);
        drawTitle(cr, figure.title, figure.width / 2.0, kTitleInset, figure.width - kTitleInset, 14);
        top = 46.0;
    }
    const double bottom = figure.footnote.empty() ? 0.0 : 26.0;
    if (!figure.footnote.empty()) {
        setFont(cr, kTickSize);
        setColor(cr, colors::kGrey);
        // Leaves 12 pixels at each side. The anchor is the baseline, 9 pixels above the lower
        // edge.
        drawText(cr, fittedText(cr, figure.footnote, figure.width - 24.0), 12, figure.height - 9, 0.0, 1.0);
    }

    const int count = static_cast<int>(figure.charts.size());
    // No more columns than charts, so that 2 charts in a figure of 3 columns fill its width. At
    // least 1, as the lines below divide by it, also for a figure without charts.
    const int columns = std::max(1, std::min(figure.columns, count));
    // Rounded up: 5 charts in 2 columns take 3 rows.
    const int rows = std::max(1, (count + columns - 1) / columns);
    const double cellW = figure.width / static_cast<double>(columns);
    const double cellH = (figure.height - top - bottom) / rows;
    for (int i = 0; i < count; ++i) {
        // Filled row by row: with 2 columns, chart 3 goes to column 1 of row 1, counted from zero.
        const Rect cell{(i % columns) * cellW, top + (i / columns) * cellH, cellW, cellH};
        drawChart(cr, figure.charts[static_cast<std::size_t>(i)], cell);
    }

    // After a failure the context keeps its first error and ignores further drawing, so one check
    // here covers all the calls above. It must come before encoding, or a half-drawn picture would
    // be returned.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw drawingError(figure, cairo_status(cr));
    // The mark is applied to the encoded PNG bytes, not to the drawing.
    return withPictureMark(encodePng(surface.get()));
}

}  // namespace qm_cli
