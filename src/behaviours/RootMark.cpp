/*
 * Lays out a bar from two stored points. The setters only store a point; FlashPosition must be
 * called afterwards to apply size, position and rotation.
 */
#include "src/behaviours/RootMark.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Quaternion.h"

namespace zorvan {
namespace {

bool Finite(engine::Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void RootMark::Awake() {
    if (!rect.Get()) rect.Reset(GetComponent<engine::RectTransform>());
}

void RootMark::SetStartPoint(engine::Vector2 p) {
    if (Finite(p))
        startPoint = p;
    else
        engine::Log::Warning("RootMark: start point is not finite; kept the old one");
}

void RootMark::SetEndPoint(engine::Vector2 p) {
    if (Finite(p))
        endPoint = p;
    else
        engine::Log::Warning("RootMark: end point is not finite; kept the old one");
}

void RootMark::FlashPosition() {
    engine::RectTransform* r = rect.Get();
    if (!r) return;
    const engine::Vector2 d = endPoint - startPoint;
    const float magnitude = d.Magnitude();
    // Points (0,0) and (3,4) give magnitude 5, length 500, middle (1.5, 2) and an angle of about
    // 53 degrees.
    const float length = magnitude * 100.f;
    r->SetSizeDelta({length, 12});
    // Points that nearly coincide get a zero direction instead of a division by zero, which leaves
    // the bar at startPoint.
    const engine::Vector2 direction = magnitude <= 0.00001f ? engine::Vector2{} : d / magnitude;
    // Length carries the factor 100, so dividing by 200 gives half the distance in point units.
    const engine::Vector2 middle = startPoint + direction * (length / 200.f);
    engine::Node* node = GetNode();
    node->SetLocalPosition({middle.x, middle.y, 0});
    const float angle = std::atan2(d.y, d.x) * 57.29578f;
    node->SetLocalRotation(engine::Quaternion::Euler(0, 0, angle));
    if (node->ChildCount() > 0) node->Child(0)->SetLocalRotation(engine::Quaternion::Euler(0, 0, -angle));
}

}  // namespace zorvan
