#pragma once
// Followers copy positions from nodes they do not own; a NaN there must not spread.
#include <cmath>

#include "engine/core/Vector.h"

namespace zorvan {

inline bool IsFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace zorvan
