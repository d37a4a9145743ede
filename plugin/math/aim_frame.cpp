// The frame whose +Z points along an aim vector, twisted to follow an up hint.
#include "math/aim_frame.h"

namespace qm {

Mat4 aimFrame(Vec3d aim, Vec3d upHint, Vec3d& newUp) noexcept {
    normalize(aim);
    normalize(upHint);
    Vec3d side = cross(upHint, aim);
    normalize(side);
    Vec3d up = cross(aim, side);
    normalize(up);

    Mat4 frame = identity();
    const Vec3d rows[3] = {side, up, aim};
    for (int r = 0; r < 3; ++r) {
        frame.m[r][0] = static_cast<float>(rows[r].x);
        frame.m[r][1] = static_cast<float>(rows[r].y);
        frame.m[r][2] = static_cast<float>(rows[r].z);
    }
    newUp = up;
    return frame;
}

}  // namespace qm
