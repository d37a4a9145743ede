// Double-precision item transforms of the stand-in host, in the host's conventions: row vectors
// (p' = p * M), row 3 the translation, local matrix L = P * S * R * Rp * T.
#pragma once

#include "standin/scene_types.h"

namespace standin {

struct Matrix4 {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// The five animated parameters of an item at one time.
struct ItemMotion {
    Vec3 position;
    Vec3 rotation;  // heading, pitch, bank in radians
    Vec3 scale{1.0, 1.0, 1.0};
    Vec3 pivot;
    Vec3 pivotRotation;  // heading, pitch, bank in radians

    const Vec3& operator[](Param param) const {
        switch (param) {
            case Param::Position:
                return position;
            case Param::Rotation:
                return rotation;
            case Param::Scale:
                return scale;
            case Param::Pivot:
                return pivot;
            case Param::PivotRotation:
                return pivotRotation;
        }
        return position;
    }
    Vec3& operator[](Param param) { return const_cast<Vec3&>(static_cast<const ItemMotion&>(*this)[param]); }
};

Matrix4 multiply(const Matrix4& a, const Matrix4& b);  // a first, then b
Vec3 transformPoint(const Vec3& p, const Matrix4& m);
Vec3 transformDirection(const Vec3& d, const Matrix4& m);  // without the translation
Matrix4 translation(const Vec3& t);
Matrix4 scaling(const Vec3& s);
// Rz(bank) * Rx(pitch) * Ry(heading): heading turns +Z towards +X, pitch turns +Z towards -Y,
// bank turns +X towards +Y; bank applies first.
Matrix4 rotationHpb(double heading, double pitch, double bank);
// The item's own coordinates to its parent's, formed without the factors' fixed zeros and ones
// (speed/sparse_local_matrix.cpp).
Matrix4 localMatrix(const ItemMotion& motion);
// The same by the five general products of the factors: the same bits, at several times the cost.
Matrix4 localMatrixByProducts(const ItemMotion& motion);

}  // namespace standin
