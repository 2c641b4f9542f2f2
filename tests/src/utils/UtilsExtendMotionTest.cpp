// Motion math: arcs, the arc tween, the random Bézier bulge, look rotation, neighbours and
// packed coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Instantiate.h"
#include "engine/core/Random.h"
#include "src/tween/UIAnimationManager.h"
#include "src/utils/UtilsExtendMotion.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan;
using namespace zorvan::UtilsExtend;
using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;

namespace {

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class MotionTweenTest : public test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
};

}  // namespace

TEST(UtilsExtendMotionTest, ParabolaTable) {
    const Vector3 a{0, 0, 0}, b{10, 20, 30};
    ExpectNear(Parabola(a, b, 5, 0), a);
    ExpectNear(Parabola(a, b, 5, 1), b);
    ExpectNear(Parabola(a, b, 5, 0.5f), Vector3(5, 10 + 5, 15));
    // Past the ends the position is clamped, the arc term is not: 4 h (2 - 4) below.
    ExpectNear(Parabola(a, b, 5, 2), Vector3(10, 20 - 40, 30));
    const Vector2 p = Parabola(Vector2(0, 0), Vector2(4, 0), 1, 0.25f);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 0.75f);
}

TEST(UtilsExtendMotionTest, BezierAndCurve) {
    ExpectNear(CalculateCubicBezierPoint(0.5f, {0, 0, 0}, {1, 2, 0}, {2, 0, 0}), Vector3(1, 1, 0));
    EXPECT_TRUE(DrawCurve({0, 0, 0}, {1, 1, 1}, 0).empty());
    EXPECT_TRUE(DrawCurve({0, 0, 0}, {1, 1, 1}, -3).empty());
    const auto one = DrawCurve({1, 2, 3}, {4, 5, 6}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], Vector3(4, 5, 6));

    // The control point sums start and end: x bulges to start.x + end.x, y to a fraction of
    // the summed heights. Recover r from the middle point of a symmetric curve.
    const Vector3 s{1, 2, 0}, e{3, 2, 0};
    for (int round = 0; round < 20; ++round) {
        const auto points = DrawCurve(s, e, 4);
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(points.back(), e);
        const Vector3 mid = points[1];  // t = 0.5: (s + 2c + e) / 4
        EXPECT_NEAR(mid.x, (s.x + 2 * (s.x + e.x) + e.x) / 4, 1e-4f);
        const float r = (4 * mid.y - s.y - e.y) / (2 * (s.y + e.y));
        EXPECT_GE(r, 0.1f - 1e-4f);
        EXPECT_LE(r, 0.5f + 1e-4f);
    }
}

TEST(UtilsExtendMotionTest, AngleByVector) {
    const struct {
        Vector2 from, to;
        float plus, z;
    } rows[] = {{{0, 0}, {1, 0}, 0, 0}, {{0, 0}, {0, 1}, 0, 90}, {{1, 1}, {0, 1}, 0, 180}, {{0, 0}, {1, 1}, 10, 55}, {{0, 0}, {0, -1}, 0, 270}};
    for (const auto& r : rows) {
        const Vector3 e = (AngleByVector(r.from, r.to, r.plus) * Vector3(1, 0, 0));
        EXPECT_NEAR(e.x, std::cos(r.z * engine::Mathf::Deg2Rad), 1e-4f);
        EXPECT_NEAR(e.y, std::sin(r.z * engine::Mathf::Deg2Rad), 1e-4f);
    }
}

TEST(UtilsExtendMotionTest, EightRoundOrder) {
    EXPECT_EQ(EightRound(Vector2Int(0, 0), 1),
              (std::vector<Vector2Int>{{0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {-1, 0}}));
    const auto f = EightRound(Vector2(0.5f, 0.5f), 0.5f);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0], Vector2(0.5f, 0));
    EXPECT_EQ(f[7], Vector2(0, 0.5f));
    // At the edge of int the neighbours wrap instead of overflowing.
    const int max = std::numeric_limits<int>::max();
    EXPECT_EQ(EightRound(Vector2Int(max, 0), 1)[3], Vector2Int(std::numeric_limits<int>::min(), 0));
}

TEST(UtilsExtendMotionTest, PackedCoordinates) {
    EXPECT_EQ(X(-65536), -1);
    EXPECT_EQ(Y(-65536), 0);
    EXPECT_EQ(X(4294901760u), 65535u);
    EXPECT_EQ(Y(4294901760u), 0u);
    EXPECT_EQ(XY((3 << 16) | 0xFFFF), Vector2Int(3, -1));
    EXPECT_EQ(XY(0xFFFFFFFFu), Vector2Int(65535, 65535));
    EXPECT_EQ(XY(std::numeric_limits<int32_t>::min()), Vector2Int(-32768, 0));
    EXPECT_FLOAT_EQ(DistanceRound((3 << 16) | 4, 0), 25);
    EXPECT_FLOAT_EQ(DistanceRound(0xFFFFFFFFu, 0u), 2.f * 65535 * 65535);
    EXPECT_FLOAT_EQ(DistanceRound(-65536, 0), 1);  // (-1, 0) against (0, 0)
}

TEST_F(MotionTweenTest, DoParabolaArcsAndLandsExactly) {
    engine::Node* ball = engine::Node::Create("ball");
    ball->SetPosition({0, 0, 0});
    UIAnimationHandle h = DoParabola(ball, {10, 0, 0}, 1);
    ASSERT_TRUE(h.IsActive());
    UIAnimationManager::Instance()->TickAll(0.5f, 0.5f);
    ExpectNear(ball->Position(), {5, 100, 0});
    UIAnimationManager::Instance()->TickAll(0.6f, 0.6f);
    EXPECT_EQ(ball->Position(), Vector3(10, 0, 0));
    EXPECT_FALSE(h.IsActive());

    // Owned by the node: destroying it ends the tween.
    UIAnimationHandle again = DoParabola(ball, {0, 0, 0}, 1);
    engine::DestroyImmediate(ball);
    UIAnimationManager::Instance()->TickAll(0.1f, 0.1f);
    EXPECT_FALSE(again.IsActive());
    EXPECT_FALSE(DoParabola(nullptr, {}, 1).IsActive());
}
