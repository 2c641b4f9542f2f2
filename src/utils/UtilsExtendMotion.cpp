/*
 * Small building blocks feed the public functions: Arc lifts both Parabola forms, which DoParabola
 * samples on each tween step, and CalculateCubicBezierPoint supplies the points of DrawCurve.
 * Around lists grid neighbours for both number types, and the X and Y unpackers serve XY and
 * DistanceRound. Only DoParabola changes a node, and only DrawCurve draws a random number.
 */
#include "src/utils/UtilsExtendMotion.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "src/tween/UIAnimationExtensions.h"

namespace zorvan::UtilsExtend {

using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;

namespace {

// Zero at t = 0 and t = 1 and equal to height at t = 0.5; height 100 at t = 0.25 gives 400 *
// 0.1875 = 75.
float Arc(float height, float t) { return 4 * height * (t - t * t); }

// Unsigned addition wraps by definition, whereas signed overflow would be undefined: the largest
// int plus 1 becomes the smallest.
int Wrapped(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The caller passes the negated gap and the addition, because integers must wrap in both while
// floats use plain arithmetic.
template <typename Point, typename Add>
std::vector<Point> Around(Point p, Add add, decltype(Point::x) g, decltype(Point::x) minusG) {
    return {
        {p.x, add(p.y, minusG)},          {p.x, add(p.y, g)},          {add(p.x, g), add(p.y, minusG)},
        {add(p.x, g), p.y},               {add(p.x, g), add(p.y, g)},  {add(p.x, minusG), add(p.y, g)},
        {add(p.x, minusG), add(p.y, minusG)}, {add(p.x, minusG), p.y},
    };
}

// No square root is taken, so compare results with squared radii: offsets 3 and 4 give 25.
float Squared(float dx, float dy) { return dx * dx + dy * dy; }

}  // namespace

Vector3 Parabola(Vector3 start, Vector3 end, float height, float t) {
    Vector3 p = Vector3::Lerp(start, end, t);
    p.y += Arc(height, t);
    return p;
}

Vector2 Parabola(Vector2 start, Vector2 end, float height, float t) {
    Vector2 p = Vector2::Lerp(start, end, t);
    p.y += Arc(height, t);
    return p;
}

UIAnimationHandle DoParabola(engine::Node* self, Vector3 endPosition, float duration) {
    if (!self) return {};
    const Vector3 start = self->Position();
    // Both callbacks reach the node through this reference and test it first, so they write
    // nothing once it yields null.
    const engine::Ref<engine::Node> target(self);
    UIAnimationHandle h = UIAnimationExtensions::UIValueTo(
        0, 1, duration, [target, start, endPosition](float t) {
            if (engine::Node* n = target.Get()) n->SetPosition(Parabola(start, endPosition, 100, t));
        },
        self);
    // Sets the end directly, so the resting position does not depend on the last step's t or on
    // rounding in the arc.
    return h.OnComplete([target, endPosition] {
        if (engine::Node* n = target.Get()) n->SetPosition(endPosition);
    });
}

// The weights sum to 1; t = 0.5 gives 0.25, 0.5 and 0.25.
Vector3 CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2) {
    const float u = 1 - t;
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

std::vector<Vector3> DrawCurve(Vector3 start, Vector3 end, int count) {
    std::vector<Vector3> points;
    if (count <= 0) return points;
    // Drawn before the loop so that all points lie on one curve; another call with the same
    // arguments can bend differently.
    const float r = engine::Random::Range(0.1f, 0.5f);
    const Vector3 control{start.x + end.x, (start.y + end.y) * r, start.z + end.z};
    points.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const float t = static_cast<float>(static_cast<double>(i) / count);
        // start itself is not in the list: count 4 gives t = 0.25, 0.5 and 0.75, then end free of
        // rounding.
        points.push_back(i == count ? end : CalculateCubicBezierPoint(t, start, control, end));
    }
    return points;
}

engine::Quaternion AngleByVector(Vector2 startPoint, Vector2 endPoint, float plusValue) {
    const Vector2 d = endPoint - startPoint;
    // atan2 copes with d.x = 0, giving 90 degrees for straight up, and coinciding points give 0,
    // leaving just plusValue.
    const float angle = std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
    return engine::Quaternion::Euler(0, 0, angle + plusValue);
}

std::vector<Vector2Int> EightRound(Vector2Int p, int gap) {
    // Negating as unsigned keeps the smallest int defined; it maps to itself.
    return Around(p, Wrapped, gap, static_cast<int>(0u - static_cast<uint32_t>(gap)));
}

std::vector<Vector2> EightRound(Vector2 p, float gap) {
    return Around(p, [](float a, float b) { return a + b; }, gap, -gap);
}

// The signed forms keep the sign of each half: bits 0xFFFF0002 read as (-1, 2), while the unsigned
// overloads below read them as (65535, 2). The argument's type alone picks the reading.
int X(int32_t val) { return val >> 16; }
int Y(int32_t val) { return static_cast<int16_t>(static_cast<uint32_t>(val) & 0xFFFFu); }
Vector2Int XY(int32_t val) { return {X(val), Y(val)}; }
uint32_t X(uint32_t val) { return val >> 16; }
uint32_t Y(uint32_t val) { return val & 0xFFFFu; }
Vector2Int XY(uint32_t val) { return {static_cast<int>(X(val)), static_cast<int>(Y(val))}; }

float DistanceRound(int32_t a, int32_t b) {
    return Squared(static_cast<float>(X(a) - X(b)), static_cast<float>(Y(a) - Y(b)));
}

float DistanceRound(uint32_t a, uint32_t b) {
    // The halves become int before subtracting, since unsigned 1 - 3 would wrap to 4294967294
    // instead of -2.
    return Squared(static_cast<float>(static_cast<int>(X(a)) - static_cast<int>(X(b))),
                   static_cast<float>(static_cast<int>(Y(a)) - static_cast<int>(Y(b))));
}

}  // namespace zorvan::UtilsExtend
