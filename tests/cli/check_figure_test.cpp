// The picture of `check --png` shows the names as the reports print them.
#include <gtest/gtest.h>

#include <string>

#include "cli/pictures/check_figure.h"

namespace qm_cli {
namespace {

TEST(CheckFigure, ShowsNamesWithTheirControlCharactersEscaped) {
    RunRecord record;
    HandlerInstance instance;
    instance.itemName = "Arm\x1b[2J\x07";
    record.instances.push_back(instance);
    record.settings.emplace_back();
    const Figure figure = checkFigure(record, {}, "Quellomark check: rig.json");
    ASSERT_EQ(figure.charts.size(), 1u);
    EXPECT_EQ(figure.charts[0].title, "Reach of Arm\\x1b[2J\\x07");
}

}  // namespace
}  // namespace qm_cli
