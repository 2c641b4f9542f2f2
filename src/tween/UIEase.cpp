#include "src/tween/UIEase.h"

#include <cmath>

namespace zorvan::UIEaseUtility {
namespace {

// The curves are defined in single precision with these rounded constants.
constexpr float Pi = 3.1415927f;
constexpr float C1 = 1.70158f;
constexpr float C3 = 2.70158f;          // C1 + 1
constexpr float C2 = 2.5949094f;        // C1 * 1.525
constexpr float C2Plus1 = 3.5949094f;
constexpr float TwoC2Plus1 = 7.189819f;
constexpr float C4 = 2.0943952f;        // 2 pi / 3
constexpr float C5 = 1.3962635f;        // 2 pi / 4.5

inline float Pow(float x, float y) { return std::pow(x, y); }
inline float Exp2(float x) { return std::exp2(x); }

}  // namespace

float OutBounce(float x) {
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

float OutCubic(float t) { return 1.f - Pow(1.f - t, 3.f); }

float InOutFlash(float t) {
    float v = t + 0.12f * std::sin(Pi * t) * std::sin(4.f * Pi * t);
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

float Evaluate(UIEase ease, float t) {
    // NaN fails both comparisons of the first test, so it lands on 0 as well.
    if (!(t > 0.f)) return 0.f;
    if (t >= 1.f) return 1.f;
    switch (ease) {
        case UIEase::InQuad: return Pow(t, 2.f);
        case UIEase::OutQuad: return 1.f - Pow(1.f - t, 2.f);
        case UIEase::InOutQuad: return t < 0.5f ? 2.f * Pow(t, 2.f) : 1.f - Pow(2.f - 2.f * t, 2.f) / 2.f;
        case UIEase::Smooth: return t * t * (3.f - 2.f * t);
        case UIEase::CubicOut:
        case UIEase::OutCubic: return OutCubic(t);
        case UIEase::BackOut: return 1.f + C3 * Pow(t - 1.f, 3.f) + C1 * Pow(t - 1.f, 2.f);
        case UIEase::ElasticOut: return Exp2(-10.f * t) * std::sin((10.f * t - 0.75f) * C4) + 1.f;
        case UIEase::InOutSine: return -(std::cos(Pi * t) - 1.f) / 2.f;
        case UIEase::InOutExpo:
            return t < 0.5f ? Exp2(20.f * t - 10.f) / 2.f : (2.f - Exp2(10.f - 20.f * t)) / 2.f;
        case UIEase::InExpo: return Exp2(10.f * t - 10.f);
        case UIEase::OutExpo: return 1.f - Exp2(-10.f * t);
        case UIEase::OutQuart: return 1.f - Pow(1.f - t, 4.f);
        case UIEase::InOutFlash: return InOutFlash(t);
        case UIEase::InCubic: return Pow(t, 3.f);
        case UIEase::InOutCubic: return t < 0.5f ? 4.f * Pow(t, 3.f) : 1.f - Pow(2.f - 2.f * t, 3.f) / 2.f;
        case UIEase::InQuart: return Pow(t, 4.f);
        case UIEase::InOutQuart: return t < 0.5f ? 8.f * Pow(t, 4.f) : 1.f - Pow(2.f - 2.f * t, 4.f) / 2.f;
        case UIEase::InQuint: return Pow(t, 5.f);
        case UIEase::OutQuint: return 1.f - Pow(1.f - t, 5.f);
        case UIEase::InOutQuint: return t < 0.5f ? 16.f * Pow(t, 5.f) : 1.f - Pow(2.f - 2.f * t, 5.f) / 2.f;
        case UIEase::InCirc: return 1.f - std::sqrt(1.f - Pow(t, 2.f));
        case UIEase::OutCirc: return std::sqrt(1.f - Pow(t - 1.f, 2.f));
        case UIEase::InOutCirc:
            return t < 0.5f ? (1.f - std::sqrt(1.f - Pow(2.f * t, 2.f))) / 2.f
                            : (std::sqrt(1.f - Pow(2.f - 2.f * t, 2.f)) + 1.f) / 2.f;
        case UIEase::InElastic: return -Exp2(10.f * t - 10.f) * std::sin((10.f * t - 10.75f) * C4);
        case UIEase::InOutElastic:
            return t < 0.5f ? -(Exp2(20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * C5)) / 2.f
                            : Exp2(10.f - 20.f * t) * std::sin((20.f * t - 11.125f) * C5) / 2.f + 1.f;
        case UIEase::InBack: return C3 * Pow(t, 3.f) - C1 * Pow(t, 2.f);
        case UIEase::InOutBack:
            return t < 0.5f ? Pow(2.f * t, 2.f) * (TwoC2Plus1 * t - C2) / 2.f
                            : (Pow(2.f * t - 2.f, 2.f) * (C2Plus1 * (2.f * t - 2.f) + C2) + 2.f) / 2.f;
        case UIEase::InBounce: return 1.f - OutBounce(1.f - t);
        case UIEase::OutBounce: return OutBounce(t);
        case UIEase::InOutBounce:
            return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
        case UIEase::InSine: return 1.f - std::cos(Pi * t / 2.f);
        case UIEase::OutSine: return std::sin(Pi * t / 2.f);
        case UIEase::Linear: break;
    }
    return t;
}

}  // namespace zorvan::UIEaseUtility
