#pragma once
// The easing curves of the UI tween runtime. The numbers are stored in component settings
// and referred to by the tween-lite mapping, so they never change.
#include <cstdint>

namespace zorvan {

enum class UIEase : int32_t {
    Linear = 0,
    InQuad = 1,
    OutQuad = 2,
    InOutQuad = 3,
    Smooth = 4,
    CubicOut = 5,
    BackOut = 6,
    ElasticOut = 7,
    InOutSine = 8,
    InOutExpo = 9,
    InExpo = 10,
    OutExpo = 11,
    OutQuart = 12,
    InOutFlash = 13,
    InCubic = 14,
    OutCubic = 15,
    InOutCubic = 16,
    InQuart = 17,
    InOutQuart = 18,
    InQuint = 19,
    OutQuint = 20,
    InOutQuint = 21,
    InCirc = 22,
    OutCirc = 23,
    InOutCirc = 24,
    InElastic = 25,
    InOutElastic = 26,
    InBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    InSine = 32,
    OutSine = 33,
};

inline constexpr int32_t UIEaseCount = 34;

namespace UIEaseUtility {

// Eased progress for normalized time t. t <= 0 or NaN gives 0, t >= 1 gives 1; a value
// outside the enumeration is linear. Results of overshooting curves are not clamped.
float Evaluate(UIEase ease, float t);

// The bounce curve behind members 29 to 31; no clamping of its own.
float OutBounce(float t);
float OutCubic(float t);
float InOutFlash(float t);

}  // namespace UIEaseUtility
}  // namespace zorvan
