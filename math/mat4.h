// 4x4 matrices in the host's conventions: row vectors (p' = p * M), row 3 the translation,
// entries stored in single precision and computed in double precision.
#pragma once

namespace qm {

struct Mat4 {
    float m[4][4];
};

Mat4 identity() noexcept;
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

}  // namespace qm
