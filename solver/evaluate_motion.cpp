// Placeholder until the evaluation pipeline is built.
#include "solver/evaluate_motion.h"

namespace qm {

void HOST_CALL evaluateMotion(HostInstance, const HostMotionAccess*) {}

}  // namespace qm
