// The shortcuts for the matrices items are made of (column 3 of (0, 0, 0, 1)) against the general
// operations, bit for bit, over random matrices with zeros of both signs, subnormal and huge
// entries, infinities, NaN, singular and nearly singular blocks among them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "math/mat4.h"

namespace qm::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

class SpecialMatrices {
public:
    explicit SpecialMatrices(std::uint64_t seed) : random_(seed) {}

    float entry() {
        switch (pick(15)) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return 1.0f;
            case 3:
                return -1.0f;
            case 4:
                return sign() * std::numeric_limits<float>::denorm_min() * static_cast<float>(1 + pick(1000));
            case 5:
                return sign() * kInf;
            case 6:
                return std::numeric_limits<float>::quiet_NaN();
            case 7:
                return sign() * std::numeric_limits<float>::max();
            case 8:
                return uniform(0x1p23f);  // near the guards' bounds
            case 9:
                return uniform(0x1p25f);
            case 10:
                return uniform(0x1p61f);
            case 11:
                return uniform(1e-20f);
            case 12:
                return uniform(0x1p70f);  // products beyond the float range
            default:
                return uniform(4.0f);
        }
    }

    // Mostly an item's kind of matrix: finite, column 3 exactly (0, 0, 0, 1) (zeros of either
    // sign); now and then a special entry, a different column 3, a singular or tiny block.
    Mat4 affine() {
        Mat4 m{};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c)
                m.m[r][c] = pick(10) == 0 ? entry() : uniform(3.0f);
            m.m[r][3] = r == 3 ? 1.0f : (pick(2) == 0 ? 0.0f : -0.0f);
        }
        switch (pick(8)) {
            case 0:
                m.m[pick(4)][3] = entry();
                break;
            case 1:
                for (int c = 0; c < 3; ++c)
                    m.m[1][c] = m.m[0][c];  // singular
                break;
            case 2:
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c)
                        m.m[r][c] *= 0x1p-20f;  // determinant near the guard's bound
                }
                break;
            case 3:
                m.m[pick(3)][pick(3)] = 0.0f;
                break;
            default:
                break;
        }
        return m;
    }

    // An aim frame's kind: rows 0 to 2 with column 3 zero, row 3 (0, 0, 0, 1); now and then not.
    Mat4 frame() {
        Mat4 a = identity();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                a.m[r][c] = pick(12) == 0 ? entry() : uniform(1.0f);
        }
        if (pick(10) == 0) a.m[pick(3)][3] = entry();
        return a;
    }

    Mat4 any() {
        Mat4 m{};
        for (auto& row : m.m) {
            for (float& e : row)
                e = pick(3) == 0 ? entry() : uniform(3.0f);
        }
        return m;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    float sign() { return pick(2) == 0 ? 1.0f : -1.0f; }
    float uniform(float range) { return std::uniform_real_distribution<float>(-range, range)(random_); }
    std::mt19937_64 random_;
};

// Same bits; a NaN matches any NaN.
bool sameBits(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Same value; a zero matches a zero of either sign, a NaN any NaN.
bool sameValue(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool sameBlock(const Mat4& a, const Mat4& b) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            if (!sameBits(a.m[r][c], b.m[r][c])) return false;
    }
    return true;
}

bool restIsIdentity(const Mat4& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            if ((r == 3 || c == 3) && !sameBits(m.m[r][c], r == c ? 1.0f : 0.0f)) return false;
    }
    return true;
}

bool hasAffineColumn(const Mat4& m) {
    return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

constexpr int kCases = 20000;

TEST(AffineShortcuts, InvertAffineGivesInvertsValuesOrDeclines) {
    SpecialMatrices source(1401);
    int taken = 0;
    for (int i = 0; i < kCases; ++i) {
        const Mat4 m = source.affine();
        Mat4 general = m;
        invert(general);
        Mat4 shortcut = m;
        if (!invertAffine(shortcut)) {
            EXPECT_TRUE(std::memcmp(&shortcut, &m, sizeof m) == 0) << "case " << i;
            continue;
        }
        ++taken;
        EXPECT_TRUE(hasAffineColumn(m) && isFinite(m)) << "case " << i;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                ASSERT_TRUE(sameValue(shortcut.m[r][c], general.m[r][c]))
                    << "case " << i << " [" << r << "][" << c << "]";
        }
    }
    EXPECT_GT(taken, kCases / 2);
}

TEST(AffineShortcuts, RotationBlockProductsGiveMultiplysBits) {
    SpecialMatrices source(1402);
    for (int i = 0; i < kCases; ++i) {
        const Mat4 a = i % 2 == 0 ? source.frame() : source.any();
        const Mat4 b = i % 3 == 0 ? source.any() : source.affine();
        const Mat4 block = multiplyRotationBlock(a, b);
        ASSERT_TRUE(sameBlock(block, multiply(a, b))) << "case " << i;
        ASSERT_TRUE(restIsIdentity(block)) << "case " << i;
    }
}

// What the aim takes: the aim frame times the inverse of the root's frame, of which only the
// rotation block is read. Both shortcuts against multiply and invert themselves.
TEST(AffineShortcuts, AimTimesFrameInverseGivesTheGeneralBits) {
    SpecialMatrices source(1403);
    int fused = 0;
    int inverted = 0;
    for (int i = 0; i < kCases; ++i) {
        const Mat4 a = source.frame();
        const Mat4 frame = source.affine();
        Mat4 generalInverse = frame;
        invert(generalInverse);
        const Mat4 general = multiply(a, generalInverse);

        Mat4 block = a;
        if (multiplyAffineInverseBlock(block, frame)) {
            ++fused;
            ASSERT_TRUE(sameBlock(block, general)) << "case " << i;
            ASSERT_TRUE(restIsIdentity(block)) << "case " << i;
        } else {
            ASSERT_TRUE(std::memcmp(&block, &a, sizeof a) == 0) << "case " << i;
        }
        Mat4 inverse = frame;
        if (invertAffine(inverse)) {
            ++inverted;
            // Its zeros may differ in sign from invert's; no product can see that.
            ASSERT_TRUE(sameBlock(multiplyRotationBlock(a, inverse), general)) << "case " << i;
        }
    }
    EXPECT_GT(fused, kCases / 4);
    EXPECT_GT(inverted, fused);
}

}  // namespace
}  // namespace qm::test
