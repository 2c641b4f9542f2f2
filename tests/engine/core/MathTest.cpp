/*
 * Checks Euler conversion, matrix inversion, FromToRotation and float-to-int conversion on
 * hand-picked inputs. Vector results go through ExpectNear because rotations and inverses pick up
 * rounding error, while the integer and colour cases are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Color.h"
#include "engine/core/Mathf.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"

using namespace zorvan::engine;

namespace {

// The tolerance applies to each axis on its own, not to the distance between the points.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Math, EulerAnglesReadBackNormalised) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, -10}, {0, 0, 350}},
        {{10, 20, 30}, {10, 20, 30}},
        {{0, 370, 0}, {0, 10, 0}},
        {{-45, 0, 0}, {315, 0, 0}},
        {{30, -60, 200}, {30, 300, 200}},
    };
    // Angles are compared as plain numbers, so -10 and 350 count as different although they are
    // the same rotation.
    for (const auto& c : cases) ExpectNear(Quaternion::Euler(c.in).EulerAngles(), c.out);
}

TEST(Math, EulerOrderIsZThenXThenY) {
    // Rotating forward by x=90 then y=90: z-axis goes to -y, then stays (y rotation keeps y).
    Vector3 v = Quaternion::Euler(90, 90, 0) * Vector3::Forward();
    ExpectNear(v, {0, -1, 0});
    // z first: right turns to up under z=90; x=90 then turns up to forward.
    v = Quaternion::Euler(90, 0, 90) * Vector3::Right();
    ExpectNear(v, {0, 0, 1});
}

TEST(Math, MatrixInverseUndoesTrs) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    Vector3 p{5, -6, 7};
    ExpectNear(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
}

TEST(Math, FromToRotationMapsVectors) {
    Vector3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 1, 0}, {0, 0, 3}}};
    // A rotation cannot change length, so only directions are compared. Opposite vectors have no
    // single rotation axis, and a half turn about any perpendicular axis passes.
    for (auto& p : pairs) ExpectNear(Quaternion::FromToRotation(p[0], p[1]) * p[0].Normalized(), p[1].Normalized());
}

TEST(Math, FloatToIntSaturatesAndTakesNanAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        int round, floor, ceil;
    } cases[] = {{2.5f, 2, 2, 3},       {3.5f, 4, 3, 4},        {-1.5f, -2, -2, -1},
                 {std::nanf(""), 0, 0, 0}, {inf, 2147483647, 2147483647, 2147483647},
                 {-inf, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1}, {3e9f, 2147483647, 2147483647, 2147483647}};
    // Ties round to even: 2.5 gives 2 and 3.5 gives 4.
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor) << c.in;
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil) << c.in;
    }
    // Channels are clamped before scaling, and 0.5 * 255 = 127.5 must become 128, where truncation
    // would give 127.
    const Color32 c = Color32::From(Color{std::nanf(""), 2.f, -1.f, 0.5f});
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 128);
}
