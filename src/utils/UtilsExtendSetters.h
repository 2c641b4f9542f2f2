#pragma once
// Small setters of UtilsExtend: a label's alpha, a sprite drawn partly filled, a tweened
// scroll bar, and an event placed in an animation clip at a fraction of its length.
#include <optional>
#include <string>

#include "engine/render2d/AnimationClip.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::UtilsExtend {

void Alpha(engine::Text* text, float a);
// Tiles the sprite continuously and shows the fraction val of its width (1e-07 at or below
// 0, the whole width above 1).
void FillAmount(engine::SpriteRenderer* render, float val);
// Tweens a filled image behind the bar, else the bar's size; the bar owns the tween.
UIAnimationHandle SizeTo(engine::Scrollbar* bar, float endVal, float duration);
// Nothing for an empty name or a clip without events; else the event calling funcName at
// length x percentOfAnimation, replacing one at exactly that time.
std::optional<engine::AnimationEvent> AddClipsEvent(engine::AnimationClip* clips, const std::string& funcName,
                                                    float percentOfAnimation);

}  // namespace zorvan::UtilsExtend
