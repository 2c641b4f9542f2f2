/*
 * Moves the image's alpha by a time-scaled step each frame. The direction is chosen before the
 * step, so a value can overshoot 0 or 1 once before turning back.
 */
#include "src/behaviours/Shrink.h"

#include <cmath>

#include "engine/core/Time.h"

namespace zorvan {

void Shrink::Update() {
    engine::Image* image = img.Get();
    if (!image) return;
    engine::Color c = image->GetColor();
    if (c.a >= 1) revert = true;
    if (c.a <= 0) revert = false;
    const float step = perUpdateAlpha * 50.f * engine::Time::DeltaTime();
    if (!std::isfinite(step)) return;
    c.a += revert ? -step : step;
    image->SetColor(c);
}

}  // namespace zorvan
