// A picture cairo cannot draw fails with the command's own words, never cairo's.
#include <gtest/gtest.h>

#include <string>

#include "cli/text/command_error.h"
#include "cli/pictures/chart.h"

namespace qm_cli {
namespace {

// Each case puts one side over the limit, first the height (37920), then the width (40000), so a
// check on one side alone would fail.
TEST(PictureFailure, SaysWhatIsWrongWithThePicture) {
    const struct {
        int width;
        int height;
        const char* message;
    } cases[] = {
        {1200, 37920, "cannot draw a picture of 1200 by 37920 pixels: a picture can be at most 32767 pixels a side"},
        {40000, 300, "cannot draw a picture of 40000 by 300 pixels: a picture can be at most 32767 pixels a side"},
    };
    for (const auto& c : cases) {
        Figure figure;
        figure.width = c.width;
        figure.height = c.height;
        try {
            renderPng(figure);
            // Reached when renderPng returns without throwing; without this line a drawn picture
            // would pass unnoticed.
            ADD_FAILURE() << c.message << ": drawn";
        } catch (const CommandError& e) {
            // The std::string makes this compare text, not pointers.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace qm_cli
