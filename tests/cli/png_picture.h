// Reading a PNG the command wrote back, to see that something was drawn in it.
#pragma once

#include <string>

namespace qm_cli_test {

struct PictureFacts {
    bool read = false;
    int width = 0;
    int height = 0;
    double inkShare = 0.0;  // share of pixels that are not the background (the corner's colour)
    int colours = 0;  // distinct colours, counted up to 1000
    bool inkAtSides = false;  // in the outermost columns, left or right: something cut by the edge
};

PictureFacts readPicture(const std::string& path);

}  // namespace qm_cli_test
