#pragma once
// Motion math of UtilsExtend: parabolic arcs and a tween along one, a quadratic Bézier with a
// random bulge, look rotation in 2D, grid neighbours and coordinates packed as two 16-bit
// halves of one integer (x upper, y lower).
#include <cstdint>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::UtilsExtend {

// lerp(start, end, clamp(t, 0, 1)) raised in y by 4 height (t - t^2), with t unclamped there.
engine::Vector3 Parabola(engine::Vector3 start, engine::Vector3 end, float height, float t);
engine::Vector2 Parabola(engine::Vector2 start, engine::Vector2 end, float height, float t);
// Moves the node's world position along an arc of height 100, ending exactly on
// endPosition; the tween is owned by the node.
UIAnimationHandle DoParabola(engine::Node* self, engine::Vector3 endPosition, float duration);

// The quadratic Bézier point of three control points (the name says cubic; it is not).
engine::Vector3 CalculateCubicBezierPoint(float t, engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2);
// count points at t = i / count, i = 1..count; the control point is
// (start.x + end.x, (start.y + end.y) r, start.z + end.z) with r drawn once from [0.1, 0.5].
// The sums of start and end, not their midpoint, are what the game's curves were tuned to.
std::vector<engine::Vector3> DrawCurve(engine::Vector3 start, engine::Vector3 end, int count);

// Rotation about z by the angle of end - start, in degrees, plus plusValue.
engine::Quaternion AngleByVector(engine::Vector2 startPoint, engine::Vector2 endPoint, float plusValue);

// The 8 neighbours at distance gap: below, above, lower right, right, upper right, upper left,
// lower left, left. Integer coordinates wrap like 32-bit arithmetic.
std::vector<engine::Vector2Int> EightRound(engine::Vector2Int p, int gap);
std::vector<engine::Vector2> EightRound(engine::Vector2 p, float gap);

int X(int32_t val);
int Y(int32_t val);
engine::Vector2Int XY(int32_t val);
uint32_t X(uint32_t val);
uint32_t Y(uint32_t val);
engine::Vector2Int XY(uint32_t val);
// Squared distance between two packed coordinates.
float DistanceRound(int32_t a, int32_t b);
float DistanceRound(uint32_t a, uint32_t b);

}  // namespace zorvan::UtilsExtend
