// The one place where the axes of the exchange files meet the host's. glTF, BVH, FBX and Collada
// (as assimp hands them over) are right-handed with +Y up and +Z to the front; the host is
// left-handed with +Y up and +Z to the front, so a point (x, y, z) of a file is (-x, y, z) in the
// host. A file's rotation acts on column vectors; the host's acts on row vectors as
// standin::rotationHpb composes it, Rz(b) * Rx(p) * Ry(h).
#pragma once

#include <array>

#include "standin/scene_types.h"

namespace qm_cli {

struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A 3x3 rotation (or scaled rotation) acting on column vectors: v' = m * v.
using Matrix3 = std::array<std::array<double, 3>, 3>;

standin::Vec3 fileToHostPoint(const standin::Vec3& file);
standin::Vec3 hostToFilePoint(const standin::Vec3& host);

Matrix3 quaternionMatrix(const Quaternion& q);  // q need not be of unit length
Quaternion matrixQuaternion(const Matrix3& rotation);  // of unit length, w >= 0

// Heading, pitch and bank (radians) of the host's rotation that is the file's rotation q seen in
// the host's axes; pitch in [-pi/2, pi/2], heading and bank in (-pi, pi] (bank 0 at pitch +-pi/2).
standin::Vec3 fileRotationToHpb(const Quaternion& q);
// The file's rotation of the host's heading, pitch and bank (w >= 0).
Quaternion hpbToFileRotation(const standin::Vec3& hpb);

// Of the angles that give the same rotation as three Euler angles whose middle one is the
// arcsine (the host's heading, pitch and bank; BVH's Z, X and Y): the other branch of the middle
// angle, whole turns added, the one nearest to previous, so that no channel jumps between keys.
standin::Vec3 nearestEulerAngles(const standin::Vec3& angles, const standin::Vec3& previous);

// A host local matrix (row vectors, its upper 3x3 block and its translation row) as the file's
// translation, rotation and scale: scale along the item's own axes, a negative determinant put
// into the X scale.
struct FileTransform {
    standin::Vec3 translation;
    Quaternion rotation;
    standin::Vec3 scale{1.0, 1.0, 1.0};
};
FileTransform hostMatrixToFile(const double rows[4][4]);

}  // namespace qm_cli
