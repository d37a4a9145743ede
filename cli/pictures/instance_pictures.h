// The pictures of one handler instance over a run: its poses, its reach over time and the stretch
// curve of its settings.
#pragma once

#include <string>

#include "cli/run/evaluation_run.h"
#include "cli/pictures/chart.h"

namespace qm_cli {

struct InstancePictures {
    std::string poses;  // PNG bytes
    std::string distance;
    std::string curve;  // empty when there is none, and then:
    std::string noCurve;  // why not
};

// `pluginPath` is the plug-in that computes the stretch curve; `name` goes into the titles.
InstancePictures drawInstancePictures(const RunRecord& record, std::size_t instance, const std::string& pluginPath,
                                      const std::string& name);

}  // namespace qm_cli
