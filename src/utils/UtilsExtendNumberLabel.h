#pragma once
// Labels that count to a number over a UI tween. Each returns the tween's handle, or the
// invalid handle for a missing label; a label destroyed while counting ends its tween.
// Step values pass through the tween as floats, so counts beyond 2^24 move in coarse steps;
// the final text is always exact.
#include <cstdint>

#include "engine/ui/Text.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::UtilsExtend {

// From the label's number (its text without ",", 0 when that does not read), each step
// written grouped by thousands, ending on NumSplit(endVal).
UIAnimationHandle NumTo(engine::Text* text, int64_t endVal, float duration);
// From the label's float (throws std::invalid_argument when its text without "," does not
// read); nothing when it already equals endVal. Steps and the end are written as float texts.
UIAnimationHandle NumTo(engine::Text* text, float endVal, float duration);
// As the float form with a double read, ending on endVal's double text.
UIAnimationHandle NumTo(engine::Text* text, double endVal, float duration);

}  // namespace zorvan::UtilsExtend
