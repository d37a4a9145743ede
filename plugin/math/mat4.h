// 4x4 matrices in the host's conventions: row vectors (p' = p * M), row 3 the translation,
// entries stored in single precision and computed in double precision.
#pragma once

namespace qm {

struct Mat4 {
    float m[4][4];
};

inline Mat4 identity() noexcept {
    return Mat4{
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}
// Every entry is a finite number: x - x is 0 for a finite x and NaN otherwise.
inline bool isFinite(const Mat4& matrix) noexcept {
    float probe = 0.0f;
    for (const auto& row : matrix.m) {
        for (const float e : row)
            probe += e - e;
    }
    return probe == 0.0f;
}
// 1 on the diagonal and 0, of either sign, everywhere else.
bool isIdentity(const Mat4& matrix) noexcept;
// The 16 values row by row.
Mat4 matrixFromRows(const float values[16]) noexcept;
// Every entry, column 3 included, times s.
Mat4& scale(Mat4& matrix, double s) noexcept;
// a * b: a applies first. The result may replace either operand.
Mat4 multiply(const Mat4& a, const Mat4& b) noexcept;
double determinant(const Mat4& matrix) noexcept;
// In place; a matrix whose determinant is exactly 0 is left as it is.
void invert(Mat4& matrix) noexcept;
// invert for a matrix whose column 3 is (0, 0, 0, 1) and whose other entries are finite and at
// most 2^60 in magnitude, without the terms that are 0 there; the same bits but for the signs of
// zero entries, which no product with the inverse can see. False, and the matrix unchanged, for
// any other matrix.
bool invertAffine(Mat4& matrix) noexcept;
// Rows and columns 0 to 2 of a * b, with the sums and roundings of multiply; row 3 and column 3
// are the identity's. For what reads only the rotation block (toEuler).
Mat4 multiplyRotationBlock(const Mat4& a, const Mat4& b) noexcept;
// a, in place, times the inverse of frame as invertAffine gives it, rotation block only (as
// multiplyRotationBlock), for an a whose column 3 is zero in rows 0 to 2 and a frame that
// invertAffine takes, with entries whose magnitudes sum to at most 2^24 and a determinant of at
// least 2^-48 in magnitude: the same bits, without forming the inverse's row 3, which is then
// finite and meets only a's zeros. False, and a unchanged, for any other pair.
bool multiplyAffineInverseBlock(Mat4& a, const Mat4& frame) noexcept;

}  // namespace qm
