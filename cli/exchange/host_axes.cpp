#include "cli/exchange/host_axes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "standin/transform.h"

namespace qm_cli {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2.0 * std::numbers::pi;

// The host's row-vector block of a file's column-vector rotation: mirror X on both sides, then
// transpose.
Matrix3 fileToHostRows(const Matrix3& m) {
    const double sign[3] = {-1.0, 1.0, 1.0};
    Matrix3 rows{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = sign[i] * sign[j] * m[j][i];
    return rows;
}

Matrix3 hostRowsToFile(const Matrix3& rows) {
    return fileToHostRows(rows);  // the mirror and the transpose are their own inverses
}

double nearestTurn(double angle, double previous) { return angle + kTurn * std::round((previous - angle) / kTurn); }

}  // namespace

standin::Vec3 fileToHostPoint(const standin::Vec3& file) { return {-file.x, file.y, file.z}; }
standin::Vec3 hostToFilePoint(const standin::Vec3& host) { return {-host.x, host.y, host.z}; }

Matrix3 quaternionMatrix(const Quaternion& q) {
    const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const double s = n > 0.0 ? 2.0 / n : 0.0;
    const double wx = s * q.w * q.x, wy = s * q.w * q.y, wz = s * q.w * q.z;
    const double xx = s * q.x * q.x, xy = s * q.x * q.y, xz = s * q.x * q.z;
    const double yy = s * q.y * q.y, yz = s * q.y * q.z, zz = s * q.z * q.z;
    return Matrix3{{{1.0 - (yy + zz), xy - wz, xz + wy},
                    {xy + wz, 1.0 - (xx + zz), yz - wx},
                    {xz - wy, yz + wx, 1.0 - (xx + yy)}}};
}

Quaternion matrixQuaternion(const Matrix3& m) {
    Quaternion q;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q = {0.25 / s, (m[2][1] - m[1][2]) * s, (m[0][2] - m[2][0]) * s, (m[1][0] - m[0][1]) * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        q = {(m[2][1] - m[1][2]) / s, 0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s};
    }
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    const double sign = q.w < 0.0 ? -1.0 : 1.0;
    return {sign * q.w / n, sign * q.x / n, sign * q.y / n, sign * q.z / n};
}

standin::Vec3 fileRotationToHpb(const Quaternion& q) {
    // The host's block is Rz(b) * Rx(p) * Ry(h); its row 2 is (cos p sin h, -sin p, cos p cos h),
    // its column 1 (sin b cos p, cos b cos p, -sin p).
    const Matrix3 r = fileToHostRows(quaternionMatrix(q));
    const double sp = std::clamp(-r[2][1], -1.0, 1.0);
    const double pitch = std::asin(sp);
    if (std::abs(sp) > 1.0 - 1e-12) {
        // Heading and bank turn about the same axis: all of it goes to the heading, from row 0,
        // which with bank 0 is (cos h, 0, -sin h).
        return {std::atan2(-r[0][2], r[0][0]), pitch, 0.0};
    }
    return {std::atan2(r[2][0], r[2][2]), pitch, std::atan2(r[0][1], r[1][1])};
}

Quaternion hpbToFileRotation(const standin::Vec3& hpb) {
    const standin::Matrix4 m = standin::rotationHpb(hpb.x, hpb.y, hpb.z);
    Matrix3 rows{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = m.m[i][j];
    return matrixQuaternion(hostRowsToFile(rows));
}

standin::Vec3 nearestEulerAngles(const standin::Vec3& hpb, const standin::Vec3& previous) {
    const auto near = [&](const standin::Vec3& a) {
        return standin::Vec3{nearestTurn(a.x, previous.x), nearestTurn(a.y, previous.y), nearestTurn(a.z, previous.z)};
    };
    const standin::Vec3 first = near(hpb);
    const standin::Vec3 second = near({hpb.x + kPi, kPi - hpb.y, hpb.z + kPi});
    const auto distance = [&](const standin::Vec3& a) {
        return std::abs(a.x - previous.x) + std::abs(a.y - previous.y) + std::abs(a.z - previous.z);
    };
    return distance(second) < distance(first) ? second : first;
}

FileTransform hostMatrixToFile(const double rows[4][4]) {
    FileTransform out;
    out.translation = hostToFilePoint({rows[3][0], rows[3][1], rows[3][2]});
    // Row i of S * R is the scale i times row i of R.
    Matrix3 unit{};
    double scale[3];
    for (int i = 0; i < 3; ++i) {
        scale[i] = std::sqrt(rows[i][0] * rows[i][0] + rows[i][1] * rows[i][1] + rows[i][2] * rows[i][2]);
    }
    const double det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                       rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                       rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    if (det < 0.0) scale[0] = -scale[0];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            unit[i][j] = scale[i] != 0.0 ? rows[i][j] / scale[i] : (i == j ? 1.0 : 0.0);
    out.rotation = matrixQuaternion(hostRowsToFile(unit));
    out.scale = {scale[0], scale[1], scale[2]};  // the mirror leaves scales along the axes alone
    return out;
}

}  // namespace qm_cli
