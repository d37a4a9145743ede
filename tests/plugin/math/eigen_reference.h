// Independent reference for the matrix tests: Eigen in the column-vector convention, where a
// row-vector Mat4 is the transpose, and rotations are composed from angle-axis turns.
#pragma once

#include <Eigen/Geometry>
#include <cmath>
#include <numbers>
#include <random>

#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm::test {

inline constexpr double kPi = std::numbers::pi;

inline Eigen::Matrix4d asEigen(const Mat4& m) {
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            e(r, c) = m.m[r][c];
        }
    }
    return e;
}

inline Mat4 fromEigen(const Eigen::Matrix4d& e) {
    Mat4 m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = static_cast<float>(e(r, c));
        }
    }
    return m;
}

// The host's rotation as column-vector matrix: bank about Z first, then pitch about X, then
// heading about Y.
inline Eigen::Matrix3d hostRotation(double heading, double pitch, double bank) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    return (AngleAxisd(heading, Vector3d::UnitY()) * AngleAxisd(pitch, Vector3d::UnitX()) *
            AngleAxisd(bank, Vector3d::UnitZ()))
        .toRotationMatrix();
}

// Largest difference between the upper 3x3 block of a row-vector matrix and the transpose of a
// column-vector rotation.
inline double rotationBlockDifference(const Mat4& m, const Eigen::Matrix3d& columnForm) {
    double worst = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            worst = std::fmax(worst, std::fabs(m.m[r][c] - columnForm(c, r)));
        }
    }
    return worst;
}

inline double maxDifference(const Mat4& a, const Eigen::Matrix4d& b) {
    double worst = 0.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            worst = std::fmax(worst, std::fabs(a.m[r][c] - b(r, c)));
        }
    }
    return worst;
}

inline double maxDifference(const Mat4& a, const Mat4& b) { return maxDifference(a, asEigen(b)); }

// Uniform doubles from a generator with a fixed seed, so failures repeat.
class RandomSource {
public:
    explicit RandomSource(unsigned seed) : engine_(seed) {}
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    Eigen::Vector3d vector(double low, double high) {
        return {uniform(low, high), uniform(low, high), uniform(low, high)};
    }

private:
    std::mt19937 engine_;
};

inline constexpr int kRandomCases = 10000;

}  // namespace qm::test
