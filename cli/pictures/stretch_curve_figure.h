// The stretch curve: the solver's angles and offsets against the distance to the controller.
#pragma once

#include "cli/pictures/chart.h"
#include "cli/session/stretch_curve.h"

namespace qm_cli {

Figure stretchCurveFigure(const StretchCurve& curve);

}  // namespace qm_cli
