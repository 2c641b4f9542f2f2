#pragma once
// A half-line from an origin along a unit direction.
#include "engine/core/Vector.h"

namespace zorvan::engine {

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};
    Ray() = default;
    // A zero direction stays zero: such a ray hits nothing.
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.Normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace zorvan::engine
