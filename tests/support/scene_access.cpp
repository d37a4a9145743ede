/*
 * Backs a motion access record with a scene's keyed rotation: at() stores this object as the
 * record's data, and the static callbacks get it back from there.
 */
#include "support/scene_access.h"

#include "standin/handles.h"
#include "support/host_marks.h"

namespace qm_test {

using standin::Param;
using standin::Vec3;

const HostMotionAccess& SceneAccess::at(double time) {
    // There is one record per object, so the next at() changes what an earlier returned reference
    // shows.
    record_ = HostMotionAccess{this, standin::toHostItem(item_), 0, time, read, write};
    return record_;
}

void HOST_CALL SceneAccess::read(void* data, std::int32_t param, double time, double out[3]) {
    const HostScope scope;
    auto* self = static_cast<SceneAccess*>(data);
    if (param != HOST_PARAM_ROTATION) return;
    const Vec3 v = self->scene_->keyedParam(self->item_, Param::Rotation, time);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void HOST_CALL SceneAccess::write(void* data, std::int32_t param, const double value[3]) {
    auto* self = static_cast<SceneAccess*>(data);
    if (param != HOST_PARAM_ROTATION) return;
    self->written_[0] = value[0];
    self->written_[1] = value[1];
    self->written_[2] = value[2];
    ++self->writes_;
}

}  // namespace qm_test
