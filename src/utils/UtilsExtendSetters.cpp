/*
 * Applies a value to a text, sprite, scroll bar or animation clip, either at once or through a
 * tween. A null target makes each call a quiet no-op, with an empty handle or nullopt where
 * something is returned. SizeTo hands UIValueTo a callback that checks its target through a Ref at
 * each step instead of keeping a raw pointer, and it skips NaN values.
 */
#include "src/utils/UtilsExtendSetters.h"

#include <cmath>

#include "engine/ui/Image.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/utils/UtilsExtendPointer.h"

namespace zorvan::UtilsExtend {

using namespace engine;

void Alpha(Text* text, float a) {
    if (!text) return;
    Color c = text->GetColor();
    c.a = a;
    text->SetColor(c);
}

void FillAmount(SpriteRenderer* render, float val) {
    const Sprite* sprite = render ? render->GetSprite() : nullptr;
    if (!sprite) return;
    if (render->DrawMode() != SpriteDrawMode::Tiled) {
        render->SetDrawMode(SpriteDrawMode::Tiled);
        render->SetTileMode(SpriteTileMode::Continuous);
    }
    const Rect r = sprite->GetRect();
    // A 200 x 50 rect with val 0.25 gives a size of 0.5 x 0.5: only the width is scaled.
    float width = r.width / 100.f;
    if (!(val > 0)) width = FloatMin;  // NaN too
    else if (val <= 1) width *= val;
    render->SetSize({width, r.height / 100.f});
}

UIAnimationHandle SizeTo(Scrollbar* bar, float endVal, float duration) {
    if (!bar) return {};
    const Ref<Scrollbar> owner(bar);
    auto* image = dynamic_cast<Image*>(bar->TargetGraphic());
    if (image && image->GetType() == Image::Type::Filled) {
        // The fill amount carries the value here, so the bar itself is held at full size.
        bar->SetSize(1);
        const Ref<Image> target(image);
        return UIAnimationExtensions::UIValueTo(
            image->FillAmount(), endVal, duration,
            [target](float v) {
                if (Image* i = target.Get(); i && !std::isnan(v)) i->SetFillAmount(v);
            },
            bar);
    }
    return UIAnimationExtensions::UIValueTo(
        bar->Size(), endVal, duration,
        [owner](float v) {
            if (Scrollbar* b = owner.Get(); b && !std::isnan(v)) b->SetSize(v);
        },
        bar);
}

std::optional<AnimationEvent> AddClipsEvent(AnimationClip* clips, const std::string& funcName, float percentOfAnimation) {
    if (!clips || funcName.empty()) return std::nullopt;
    std::vector<AnimationEvent> events = clips->Events();
    if (events.empty()) return std::nullopt;
    AnimationEvent event;
    event.time = clips->Length() * percentOfAnimation;
    event.functionName = funcName;
    if (!std::isfinite(event.time)) return std::nullopt;
    bool replaced = false;
    // Times must match exactly for a replacement; the first match is taken and the list keeps its
    // order.
    for (auto& e : events)
        if (e.time == event.time) {
            e = event;
            replaced = true;
            break;
        }
    if (!replaced) events.push_back(event);
    clips->SetEvents(std::move(events));
    return event;
}

}  // namespace zorvan::UtilsExtend
