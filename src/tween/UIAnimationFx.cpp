#include "src/tween/UIAnimationFx.h"

#include <algorithm>

#include "engine/core/Mathf.h"
#include "src/tween/TweenTargets.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan::UIAnimationFx {
namespace {

struct Common {
    float duration;
    UIEase ease;
    float delay;
    int loops;
    UILoopType loopType;
    Done& onDone;

    std::unique_ptr<UIAnimation> Make(UIAnimationType type) const {
        auto r = Rent(type, ease, delay, loops, loopType, std::move(onDone));
        if (r) r->Duration = duration;
        return r;
    }
};

UIAnimationHandle NodeVector(engine::Node* target, UIAnimationType type, Vector3 from, Vector3 to, const Common& c) {
    auto r = c.Make(type);
    if (!r) return {};
    r->Target = target;
    r->FromVector = from;
    r->ToVector = to;
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle NodeAxis(engine::Node* target, UIAnimationType type, int axis, float to, const Common& c) {
    if (!target) return {};
    auto r = c.Make(type);
    if (!r) return {};
    r->Target = target;
    r->FromFloat = target->LocalPosition()[axis];
    r->ToFloat = to;
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle GraphicColor(engine::Graphic* target, UIAnimationType type, Color to, const Common& c) {
    auto r = c.Make(type);
    if (!r) return {};
    r->GraphicTarget = target;
    r->FromColor = target->GetColor();
    r->ToColor = to;
    return UIAnimationManager::Play(std::move(r));
}

}  // namespace

std::unique_ptr<UIAnimation> Rent(UIAnimationType type, UIEase ease, float delay, int loops, UILoopType loopType,
                                  Done onDone) {
    auto r = UIAnimationManager::Rent();
    if (!r) return nullptr;
    r->Type = type;
    r->CompleteCallback = std::move(onDone);
    r->Delay = r->DelayRemaining = std::max(delay, 0.f);
    r->Loops = loops < 0 ? -1 : (loops < 2 ? 1 : loops);
    r->Ease = ease;
    r->LoopType = loopType;
    return r;
}

void BindOwner(UIAnimationHandle handle, engine::Object* owner) { UIAnimationManager::SetOwner(handle.id, owner); }

UIAnimationHandle MoveX(engine::Node* target, float toX, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    return NodeAxis(target, UIAnimationType::LocalMoveX, 0, toX, {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle MoveY(engine::Node* target, float toY, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    return NodeAxis(target, UIAnimationType::LocalMoveY, 1, toY, {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle MoveTo(engine::Node* target, Vector3 toLocal, float duration, UIEase ease, float delay, int loops,
                         UILoopType loopType, Done onDone) {
    if (!target) return {};
    return NodeVector(target, UIAnimationType::LocalMove, target->LocalPosition(), toLocal,
                      {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle Scale(engine::Node* target, float toScale, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    if (!target) return {};
    return NodeVector(target, UIAnimationType::Scale, target->LocalScale(), Vector3{toScale, toScale, toScale},
                      {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle RotateZ(engine::Node* target, float toZ, float duration, UIEase ease, float delay, int loops,
                          UILoopType loopType, Done onDone) {
    if (!target) return {};
    return NodeVector(target, UIAnimationType::Rotate, target->LocalEulerAngles(), Vector3{0, 0, toZ},
                      {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle FadeCG(engine::CanvasGroup* target, float toAlpha, float duration, UIEase ease, float delay,
                         int loops, UILoopType loopType, Done onDone) {
    if (!target) return {};
    auto r = Common{duration, ease, delay, loops, loopType, onDone}.Make(UIAnimationType::Fade);
    if (!r) return {};
    r->CanvasGroupTarget = target;
    r->FromFloat = target->Alpha();
    r->ToFloat = engine::Mathf::Clamp01(toAlpha);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle FadeG(engine::Graphic* target, float toAlpha, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    if (!target) return {};
    Color to = target->GetColor();
    to.a = engine::Mathf::Clamp01(toAlpha);
    return GraphicColor(target, UIAnimationType::Fade, to, {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle ColorG(engine::Graphic* target, Color toColor, float duration, UIEase ease, float delay, int loops,
                         UILoopType loopType, Done onDone) {
    if (!target) return {};
    return GraphicColor(target, UIAnimationType::Color, toColor, {duration, ease, delay, loops, loopType, onDone});
}

UIAnimationHandle Fill(engine::Image* target, float toAmount, float duration, UIEase ease, float delay, int loops,
                       UILoopType loopType, Done onDone) {
    if (!target) return {};
    auto r = Common{duration, ease, delay, loops, loopType, onDone}.Make(UIAnimationType::FillAmount);
    if (!r) return {};
    r->ImageTarget = target;
    r->FromFloat = target->FillAmount();
    r->ToFloat = engine::Mathf::Clamp01(toAmount);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle SizeX(engine::RectTransform* target, float toWidth, float duration, UIEase ease, float delay,
                        int loops, UILoopType loopType, Done onDone) {
    if (!target) return {};
    auto r = Common{duration, ease, delay, loops, loopType, onDone}.Make(UIAnimationType::Float);
    if (!r) return {};
    r->FromFloat = target->SizeDelta().x;
    r->ToFloat = toWidth;
    r->Owner = target;
    r->FloatCallback = [id = target->Id()](float width) {
        if (auto* rt = TweenTargets::Resolve<engine::RectTransform>(id)) {
            engine::Vector2 size = rt->SizeDelta();
            size.x = width;
            rt->SetSizeDelta(size);
        }
    };
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle Value(float from, float to, float duration, std::function<void(float)> setter, UIEase ease,
                        float delay, int loops, UILoopType loopType, Done onDone) {
    if (!setter) return {};
    auto r = Common{duration, ease, delay, loops, loopType, onDone}.Make(UIAnimationType::Float);
    if (!r) return {};
    r->FromFloat = from;
    r->ToFloat = to;
    r->FloatCallback = std::move(setter);
    return UIAnimationManager::Play(std::move(r));
}

}  // namespace zorvan::UIAnimationFx
