#pragma once
// The easing enumeration of the tween-lite facade. It has two alias names (OutElastic,
// OutBack) that UIEase lacks, so every later number is shifted against UIEase.
#include <cstdint>
#include <optional>
#include <string_view>

#include "src/tween/UIEase.h"

namespace zorvan::ZorvanTweenLite {

enum class Ease : int32_t {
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
    OutElastic = 26,
    InOutElastic = 27,
    InBack = 28,
    OutBack = 29,
    InOutBack = 30,
    InBounce = 31,
    OutBounce = 32,
    InOutBounce = 33,
    InSine = 34,
    OutSine = 35,
};

// The runtime curve of a facade ease; values outside the enumeration are linear.
UIEase ToUIEase(Ease ease);

// Ease names as keyframe tracks write them: trimmed, case-insensitive, exact match against a
// short list; no name and unlisted names give InOutQuad.
Ease ParseEase(std::optional<std::string_view> value);

}  // namespace zorvan::ZorvanTweenLite
