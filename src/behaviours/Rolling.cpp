/*
 * Turns the node each frame by a time-scaled step: perAngle 0.9 gives 90 degrees per second, and
 * non-finite steps are skipped.
 */
#include "src/behaviours/Rolling.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"

namespace zorvan {

void Rolling::LateUpdate() {
    const float step = perAngle * 100.f * engine::Time::DeltaTime();
    if (!std::isfinite(step)) return;
    GetNode()->Rotate({x ? step : 0.f, y ? step : 0.f, z ? step : 0.f}, engine::Space::Self);
}

}  // namespace zorvan
