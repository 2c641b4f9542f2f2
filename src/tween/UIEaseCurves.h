#pragma once
// The curve formulas, inline so the per-frame tween step evaluates them without a call.
// Use UIEaseUtility::Evaluate elsewhere.
#include <cmath>

#include "src/tween/UIEase.h"

namespace zorvan::UIEaseUtility::detail {

// The curves are defined in single precision with these rounded constants.
inline constexpr float Pi = 3.1415927f;
inline constexpr float C1 = 1.70158f;
inline constexpr float C3 = 2.70158f;          // C1 + 1
inline constexpr float C2 = 2.5949094f;        // C1 * 1.525
inline constexpr float C2Plus1 = 3.5949094f;
inline constexpr float TwoC2Plus1 = 7.189819f;
inline constexpr float C4 = 2.0943952f;        // 2 pi / 3
inline constexpr float C5 = 1.3962635f;        // 2 pi / 4.5

// Whole powers by multiplication: within an ulp of a general power function and several
// times faster on the per-frame path.
inline float P2(float x) { return x * x; }
inline float P3(float x) { return x * x * x; }
inline float P4(float x) { return P2(x) * P2(x); }
inline float P5(float x) { return P4(x) * x; }
inline float Exp2(float x) { return std::exp2(x); }

inline float OutBounceCurve(float x) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (x < 1.f / d) return n * x * x;
    if (x < 2.f / d) {
        x -= 1.5f / d;
        return n * x * x + 0.75f;
    }
    if (x < 2.5f / d) {
        x -= 2.25f / d;
        return n * x * x + 0.9375f;
    }
    x -= 2.625f / d;
    return n * x * x + 0.984375f;
}

inline float OutCubicCurve(float t) { return 1.f - P3(1.f - t); }

inline float InOutFlashCurve(float t) {
    float v = t + 0.12f * std::sin(Pi * t) * std::sin(4.f * Pi * t);
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

// Always inlined: a call to an inline function of a shared library goes through its
// procedure table, which costs more here than the curve.
[[gnu::always_inline]] inline float EvaluateCurve(UIEase ease, float t) {
    // NaN fails both comparisons of the first test, so it lands on 0 as well.
    if (!(t > 0.f)) return 0.f;
    if (t >= 1.f) return 1.f;
    switch (ease) {
        case UIEase::InQuad: return P2(t);
        case UIEase::OutQuad: return 1.f - P2(1.f - t);
        case UIEase::InOutQuad: return t < 0.5f ? 2.f * P2(t) : 1.f - P2(2.f - 2.f * t) / 2.f;
        case UIEase::Smooth: return t * t * (3.f - 2.f * t);
        case UIEase::CubicOut:
        case UIEase::OutCubic: return OutCubicCurve(t);
        case UIEase::BackOut: return 1.f + C3 * P3(t - 1.f) + C1 * P2(t - 1.f);
        case UIEase::ElasticOut: return Exp2(-10.f * t) * std::sin((10.f * t - 0.75f) * C4) + 1.f;
        case UIEase::InOutSine: return -(std::cos(Pi * t) - 1.f) / 2.f;
        case UIEase::InOutExpo:
            return t < 0.5f ? Exp2(20.f * t - 10.f) / 2.f : (2.f - Exp2(10.f - 20.f * t)) / 2.f;
        case UIEase::InExpo: return Exp2(10.f * t - 10.f);
        case UIEase::OutExpo: return 1.f - Exp2(-10.f * t);
        case UIEase::OutQuart: return 1.f - P4(1.f - t);
        case UIEase::InOutFlash: return InOutFlashCurve(t);
        case UIEase::InCubic: return P3(t);
        case UIEase::InOutCubic: return t < 0.5f ? 4.f * P3(t) : 1.f - P3(2.f - 2.f * t) / 2.f;
        case UIEase::InQuart: return P4(t);
        case UIEase::InOutQuart: return t < 0.5f ? 8.f * P4(t) : 1.f - P4(2.f - 2.f * t) / 2.f;
        case UIEase::InQuint: return P5(t);
        case UIEase::OutQuint: return 1.f - P5(1.f - t);
        case UIEase::InOutQuint: return t < 0.5f ? 16.f * P5(t) : 1.f - P5(2.f - 2.f * t) / 2.f;
        case UIEase::InCirc: return 1.f - std::sqrt(1.f - P2(t));
        case UIEase::OutCirc: return std::sqrt(1.f - P2(t - 1.f));
        case UIEase::InOutCirc:
            return t < 0.5f ? (1.f - std::sqrt(1.f - P2(2.f * t))) / 2.f
                            : (std::sqrt(1.f - P2(2.f - 2.f * t)) + 1.f) / 2.f;
        case UIEase::InElastic: return -Exp2(10.f * t - 10.f) * std::sin((10.f * t - 10.75f) * C4);
        case UIEase::InOutElastic:
            return t < 0.5f ? -(Exp2(20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * C5)) / 2.f
                            : Exp2(10.f - 20.f * t) * std::sin((20.f * t - 11.125f) * C5) / 2.f + 1.f;
        case UIEase::InBack: return C3 * P3(t) - C1 * P2(t);
        case UIEase::InOutBack:
            return t < 0.5f ? P2(2.f * t) * (TwoC2Plus1 * t - C2) / 2.f
                            : (P2(2.f * t - 2.f) * (C2Plus1 * (2.f * t - 2.f) + C2) + 2.f) / 2.f;
        case UIEase::InBounce: return 1.f - OutBounceCurve(1.f - t);
        case UIEase::OutBounce: return OutBounceCurve(t);
        case UIEase::InOutBounce:
            return t < 0.5f ? (1.f - OutBounceCurve(1.f - 2.f * t)) / 2.f : (1.f + OutBounceCurve(2.f * t - 1.f)) / 2.f;
        case UIEase::InSine: return 1.f - std::cos(Pi * t / 2.f);
        case UIEase::OutSine: return std::sin(Pi * t / 2.f);
        case UIEase::Linear: break;
    }
    return t;
}

}  // namespace zorvan::UIEaseUtility::detail
