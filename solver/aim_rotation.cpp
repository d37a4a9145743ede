// Steps from the aim vector to the root item's heading, pitch and bank.
#include "solver/aim_rotation.h"

#include <cmath>

#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/item_transforms.h"
#include "math/mat4.h"
#include "services/service_calls.h"

namespace qm {
namespace {

bool isFinite(const EulerAngles& e) noexcept {
    return std::isfinite(e.heading) && std::isfinite(e.pitch) && std::isfinite(e.bank);
}

// aimFrame gives a unit up vector for every aim with a direction away from the up reference,
// and the zero vector otherwise.
bool isUnit(const Vec3d& v) noexcept { return std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0) < 1e-6; }

// A parent chain that scales leaves its scale in the root's local matrix, and the angles read from
// a scaled matrix no longer turn +Z onto the aim. Rows that are unit length up to single-precision
// rounding are left exactly as they are.
void removeParentScale(Mat4& local) noexcept {
    for (int r = 0; r < 3; ++r) {
        float* row = local.m[r];
        const double length = std::sqrt(static_cast<double>(row[0]) * row[0] + static_cast<double>(row[1]) * row[1] +
                                        static_cast<double>(row[2]) * row[2]);
        if (length > 0.0 && std::fabs(length - 1.0) > 1e-5) {
            for (int c = 0; c < 3; ++c) {
                row[c] = static_cast<float>(row[c] / length);
            }
        }
    }
}

}  // namespace

Vec3d chooseUpReference(const Vec3d& upHint) noexcept {
    const double dy = 1.0 - upHint.y;
    const double q = upHint.x * upHint.x + dy * dy + upHint.z * upHint.z;
    return q < 1e-15 ? Vec3d{0.0, 1.0, 0.0} : upHint;
}

bool aimRootRotation(const HostItemInfo* items, SolverInstance& instance, const Vec3d& aim, double time,
                     EulerAngles& rotation) noexcept {
    if (!isFinite(aim)) {
        return false;
    }
    Vec3d newUp{};
    const Mat4 aimed = aimFrame(aim, chooseUpReference(instance.upHint), newUp);
    if (!isUnit(newUp)) {
        return false;
    }

    // The frame the root item's rotation acts in: its pivot rotation, then its parent's world.
    // The host is asked in the pipeline's order: parent, the parent's chain, the pivot rotation.
    const HostItem parent = queryParent(items, instance.rootItem);
    Mat4 frame;
    if (parent != nullptr) {
        const Mat4 parentWorld = chainWorldMatrix(items, parent, nullptr, time, StartPivotRotation::excluded);
        frame = multiply(pivotRotationMatrix(items, instance.rootItem, time), parentWorld);
    } else {
        frame = pivotRotationMatrix(items, instance.rootItem, time);
    }
    // The inverse of an identity (a root without a parent and without a pivot rotation) is an
    // identity, whose zeros' signs no product with it can see.
    if (!isIdentity(frame)) invert(frame);
    Mat4 local = multiply(aimed, frame);
    removeParentScale(local);
    const EulerAngles angles = toEuler(local);
    // A host answering no numbers for the parent chain leaves no rotation to hand back.
    if (!isFinite(angles)) {
        return false;
    }
    instance.upHint = newUp;
    rotation = angles;
    return true;
}

}  // namespace qm
