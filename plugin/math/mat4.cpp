// Building, scaling and multiplying matrices: double-precision work, one rounding per stored entry.
#include "math/mat4.h"

#include <cmath>
#include <limits>

#include "math/rotation_block_product.h"

namespace qm {

// Narrowing a double beyond the float range is only defined to give an infinity on IEEE floats.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

Mat4 matrixFromRows(const float values[16]) noexcept {
    Mat4 result{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result.m[r][c] = values[4 * r + c];
        }
    }
    return result;
}

Mat4& scale(Mat4& matrix, double s) noexcept {
    for (auto& row : matrix.m) {
        for (float& entry : row) {
            entry = static_cast<float>(static_cast<double>(entry) * s);
        }
    }
    return matrix;
}

bool isIdentity(const Mat4& matrix) noexcept {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (matrix.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
        }
    }
    return true;
}

namespace {

// The product with an identity: each sum is 0.0 + the other factor's entry, the other three
// terms being 0 times a finite number, which changes no bit of a sum begun at +0 (a -0 entry
// comes out +0, as the general sum gives it). For a float x, 0.0 + x in double and x + 0.0f in
// float are the same exact value.
Mat4 withZerosPositive(const Mat4& m) noexcept {
    Mat4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            result.m[i][j] = m.m[i][j] + 0.0f;
    }
    return result;
}

// Rows and columns 0 to 2 of multiply's sums, all four terms of each.
Mat4 generalRotationBlock(const Mat4& a, const Mat4& b) noexcept {
    Mat4 result = identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[i][k]) * static_cast<double>(b.m[k][j]);
            result.m[i][j] = static_cast<float>(sum);
        }
    }
    return result;
}

}  // namespace

Mat4 multiply(const Mat4& a, const Mat4& b) noexcept {
    // Where one factor is the identity and the other finite the product is the other factor; a
    // factor that is not finite goes through the general sums, where 0 times it is NaN.
    if (isIdentity(a) && isFinite(b)) return withZerosPositive(b);
    if (isIdentity(b) && isFinite(a)) return withZerosPositive(a);
    // Each entry widened once, not once for each of the four sums it takes part in.
    double wa[4][4];
    double wb[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            wa[i][j] = a.m[i][j];
            wb[i][j] = b.m[i][j];
        }
    }
    Mat4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += wa[i][k] * wb[k][j];
            }
            result.m[i][j] = static_cast<float>(sum);
        }
    }
    return result;
}

Mat4 multiplyRotationBlock(const Mat4& a, const Mat4& b) noexcept {
    // With a's column 3 zero and b's row 3 finite, each sum's last term is 0 times a finite
    // number, which changes no bit of a sum begun at +0.
    const bool lastTermZero = a.m[0][3] == 0.0f && a.m[1][3] == 0.0f && a.m[2][3] == 0.0f &&
                              (b.m[3][0] - b.m[3][0]) + (b.m[3][1] - b.m[3][1]) + (b.m[3][2] - b.m[3][2]) == 0.0f;
    if (!lastTermZero) return generalRotationBlock(a, b);
    double wb[3][3];
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j)
            wb[k][j] = b.m[k][j];
    }
    return rotationBlockProduct(a, wb);
}

double determinant(const Mat4& matrix) noexcept {
    const auto& m = matrix.m;
    // Complementary 2x2 minors of rows 0-1 (a) and rows 2-3 (b).
    auto minorTop = [&m](int j, int k) {
        return static_cast<double>(m[0][j]) * m[1][k] - static_cast<double>(m[0][k]) * m[1][j];
    };
    auto minorBottom = [&m](int j, int k) {
        return static_cast<double>(m[2][j]) * m[3][k] - static_cast<double>(m[2][k]) * m[3][j];
    };
    return minorTop(0, 1) * minorBottom(2, 3) - minorTop(0, 2) * minorBottom(1, 3) +
           minorTop(0, 3) * minorBottom(1, 2) + minorTop(1, 2) * minorBottom(0, 3) -
           minorTop(1, 3) * minorBottom(0, 2) + minorTop(2, 3) * minorBottom(0, 1);
}

}  // namespace qm
