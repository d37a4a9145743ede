// Charts drawn from plain data: axes with ticks and labels, series, shaded spans, marker lines and
// a legend, several charts to a figure, written as PNG.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/pictures/colors.h"

namespace qm_cli {

struct LineSeries {
    std::string label;  // empty: not in the legend
    std::vector<double> x;
    std::vector<double> y;  // a point whose x or y is no finite number breaks the line
    Rgb color = colors::kBlue;
    double width = 2.0;
    double alpha = 1.0;
    bool dashed = false;
    bool line = true;
    double markerRadius = 0.0;  // > 0: a dot at every point
};

// A band across the chart between two x values.
struct ShadedSpan {
    std::string label;
    double from = 0.0;
    double to = 0.0;
    Rgb color = colors::kGrey;
    double alpha = 0.15;
};

// A vertical line at an x value.
struct MarkLine {
    std::string label;
    double x = 0.0;
    Rgb color = colors::kGrey;
    bool dashed = true;
};

// A legend entry for a colour scale, e.g. the time of the poses.
struct ScaleLegend {
    std::string label;
    std::string lowText;
    std::string highText;
};

struct AxisRange {
    double low = 0.0;
    double high = 1.0;
};

struct Chart {
    std::string title;
    std::string xLabel;
    std::string yLabel;
    std::vector<ShadedSpan> spans;
    std::vector<MarkLine> marks;
    std::vector<LineSeries> series;
    std::optional<ScaleLegend> scale;
    std::optional<AxisRange> xRange;  // default: the data's, with a margin
    std::optional<AxisRange> yRange;
    bool sameScale = false;  // one unit is as long on both axes
    bool includeZeroY = false;
};

struct Figure {
    std::string title;
    std::string footnote;
    int width = 1200;
    int height = 700;
    int columns = 1;  // charts fill rows of this many
    std::vector<Chart> charts;
};

// The largest width and height cairo draws.
inline constexpr int kLargestPictureSide = 32767;

// The PNG file's bytes. Titles too wide for their picture or chart are shortened around an
// ellipsis, keeping their start and end. Throws CommandError, in the command's words, when cairo
// cannot draw it (a side beyond kLargestPictureSide, no memory), or kNoPicturesText when this
// build has no cairo.
std::string renderPng(const Figure& figure);

// Whether this build draws pictures; the Win32 build of the command goes without cairo.
bool picturesAvailable();
inline constexpr const char* kNoPicturesText = "this build of quellomark draws no pictures (it has no cairo)";

}  // namespace qm_cli
