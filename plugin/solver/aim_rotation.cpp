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

bool turns(const ItemTriple& angles) noexcept { return angles[0] != 0.0 || angles[1] != 0.0 || angles[2] != 0.0; }

// The aim frame times the inverse of frame, rotation block only.
void toFrame(Mat4& aimed, Mat4& frame) noexcept {
    if (!invertAffine(frame)) invert(frame);
    aimed = multiplyRotationBlock(aimed, frame);
}

// The aim frame, in place, into the frame the root item's rotation acts in: times the inverse of
// the root's pivot rotation, then of its parent's world. Only the rotation block, which is all
// toEuler and removeParentScale read. The host is asked in the pipeline's order: parent, the
// parent's chain, the pivot rotation.
//
// A pivot rotation of three zero angles is an identity but for the signs of its zeros; times a
// finite frame it gives that frame, and the signs of zeros in a frame or its inverse change no
// product with them. A frame that is not finite takes the general product, where an infinity
// meets those zeros.
void toRootFrame(const HostItemInfo* items, HostItem root, double time, Mat4& aimed) noexcept {
    const HostItem parent = queryParent(items, root);
    if (parent == nullptr) {
        const ItemTriple pivotAngles = queryParam(items, root, HOST_PARAM_PIVOT_ROTATION, time);
        if (!turns(pivotAngles)) {
            // The aim frame's rows are finite here (its up row is a unit vector), so its product
            // with the identity is the frame with +0 for -0.
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    aimed.m[i][j] += 0.0f;
            }
            return;
        }
        Mat4 frame = fromEuler(pivotAngles[0], pivotAngles[1], pivotAngles[2]);
        toFrame(aimed, frame);
        return;
    }
    Mat4 frame = chainWorldMatrix(items, parent, nullptr, time, StartPivotRotation::excluded);
    const ItemTriple pivotAngles = queryParam(items, root, HOST_PARAM_PIVOT_ROTATION, time);
    if (!turns(pivotAngles)) {
        if (multiplyAffineInverseBlock(aimed, frame)) return;
    }
    if (turns(pivotAngles) || !isFinite(frame))
        frame = multiply(fromEuler(pivotAngles[0], pivotAngles[1], pivotAngles[2]), frame);
    toFrame(aimed, frame);
}

}  // namespace

Vec3d chooseUpReference(const Vec3d& upHint) noexcept {
    const double dy = 1.0 - upHint.y;
    const double q = upHint.x * upHint.x + dy * dy + upHint.z * upHint.z;
    return q < 1e-15 ? Vec3d{0.0, 1.0, 0.0} : upHint;
}

bool aimRootRotation(const HostItemInfo* items, SolverInstance& instance, const Vec3d& aim, double time, AimedBank bank,
                     EulerAngles& rotation) noexcept {
    if (!isFinite(aim)) {
        return false;
    }
    Vec3d newUp{};
    Mat4 local = aimFrame(aim, chooseUpReference(instance.upHint), newUp);
    if (!isUnit(newUp)) {
        return false;
    }

    toRootFrame(items, instance.rootItem, time, local);
    removeParentScale(local);
    const EulerAngles angles = bank == AimedBank::kept ? toEuler(local) : toEulerWithoutBank(local);
    // A host answering no numbers for the parent chain leaves no rotation to hand back.
    if (!isFinite(angles)) {
        return false;
    }
    instance.upHint = newUp;
    rotation = angles;
    return true;
}

}  // namespace qm
