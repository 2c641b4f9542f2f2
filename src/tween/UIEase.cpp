/*
 * Forwards each public ease function to its inline formula in detail, so ordinary callers need
 * only the declarations.
 */
#include "src/tween/UIEase.h"

#include "src/tween/UIEaseCurves.h"

namespace zorvan::UIEaseUtility {

float Evaluate(UIEase ease, float t) { return detail::EvaluateCurve(ease, t); }
float OutBounce(float t) { return detail::OutBounceCurve(t); }
float OutCubic(float t) { return detail::OutCubicCurve(t); }
float InOutFlash(float t) { return detail::InOutFlashCurve(t); }

}  // namespace zorvan::UIEaseUtility
