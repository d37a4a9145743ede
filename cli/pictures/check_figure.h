// The reach over time of every instance, with the frames `quellomark check` flagged marked on it.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "cli/checks/rig_finding.h"
#include "cli/run/evaluation_run.h"
#include "cli/pictures/chart.h"

namespace qm_cli {

// A picture of `check --png` stays within this height, which image viewers and graphics cards
// commonly show whole (cairo draws up to kLargestPictureSide); a scene of more instances than
// fit is drawn into several pictures.
inline constexpr int kLargestCheckPictureHeight = 16384;

// One of the pictures: the instances first to first + count - 1, picture `number` of `total`.
struct CheckPicture {
    std::size_t first = 0;
    std::size_t count = std::numeric_limits<std::size_t>::max();  // default: all of them
    std::size_t number = 1;
    std::size_t total = 1;
};

// The most instances one picture holds.
std::size_t instancesPerCheckPicture();
// As few pictures as hold the instances, the instances spread evenly over them (the first
// pictures take one more where they do not divide); one picture when there is no instance.
std::vector<CheckPicture> checkPictures(std::size_t instances);

// The title names the picture's instances and its number when there are several pictures.
Figure checkFigure(const RunRecord& record, const std::vector<RigFinding>& findings, const std::string& title,
                   const CheckPicture& picture = {});

}  // namespace qm_cli
