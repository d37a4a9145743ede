#include "cli/pictures/instance_pictures.h"

#include "cli/text/command_error.h"
#include "cli/pictures/distance_figure.h"
#include "cli/pictures/pose_figure.h"
#include "cli/pictures/stretch_curve_figure.h"
#include "cli/session/stretch_curve.h"

namespace qm_cli {

InstancePictures drawInstancePictures(const RunRecord& record, std::size_t instance, const std::string& pluginPath,
                                      const std::string& name) {
    InstancePictures pictures;
    pictures.poses = renderPng(poseFigure(record, instance, "Quellomark on " + name + ": the limb's poses"));
    pictures.distance = renderPng(distanceFigure(record, instance, "Quellomark on " + name + ": reach over time"));
    for (const TimeSample& sample : record.samples) {
        const InstanceSample& s = sample.instances[instance];
        if (!s.chain.complete || !s.pose.hasController) continue;  // not bound: the solver keys nothing
        CurveSettings settings;
        settings.len0 = s.chain.len0;
        settings.len1 = s.chain.len1;
        settings.stretch = s.stretch;
        settings.autoStretch = record.settings[instance].autoStretch;
        settings.maxStretch = record.settings[instance].maxStretch;
        // The instance's own solve drawn beside the default it replaces.
        settings.smoothBeside = record.settings[instance].smoothHandover;
        try {
            Figure figure = stretchCurveFigure(computeStretchCurve(pluginPath, settings));
            figure.title = "Quellomark on " + name + ": stretch curve";
            if (settings.smoothBeside) figure.title += " (Smooth Hand-over on: the thin dashed lines)";
            pictures.curve = renderPng(figure);
        } catch (const CommandError& e) {
            // Settings the curve cannot be drawn for (a Stretch of 0, a negative setting) do not
            // keep the other pictures from being written.
            pictures.noCurve = e.what();
        }
        return pictures;
    }
    pictures.noCurve = "its rig is never bound";
    return pictures;
}

}  // namespace qm_cli
