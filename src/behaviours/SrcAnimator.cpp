/*
 * Steps through a list of sprites on an image or sprite renderer and fires callbacks tied to frame
 * indexes. Init picks the target and may load atlas frames through SetClips, which resets playback
 * and discards waiting events. Each due Update shows the current frame, runs its event and then
 * advances, so events see their own frame on screen.
 */
#include "src/behaviours/SrcAnimator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "src/behaviours/MirAnimation.h"
#include "src/utils/UtilsExtendLookup.h"
#include "src/utils/UtilsExtendText.h"

namespace zorvan {

namespace {

int NameNumber(const engine::Sprite* sp) {
    try {
        return UtilsExtend::FindDigit(sp->Name());
    } catch (const std::out_of_range&) {
        return 0;  // more digits than an int holds: no usable order
    }
}

}  // namespace

void SrcAnimator::Init() {
    if (inited) return;
    // Set before the work below, because SetClips calls Init again and would otherwise recurse.
    inited = true;
    engine::Node* node = GetNode();
    if (node->GetComponent<engine::RectTransform>()) {
        engine::Image* img = node->GetComponent<engine::Image>();
        image.Reset(img ? img : node->AddComponent<engine::Image>());
        visible = true;
    } else {
        engine::SpriteRenderer* r = node->GetComponent<engine::SpriteRenderer>();
        render.Reset(r ? r : node->AddComponent<engine::SpriteRenderer>());
        visible = render.Get()->IsVisible();
    }
    engine::SpriteAtlas* atlas = imgs.Get();
    if (!atlas) return;
    std::vector<engine::Sprite*> sprites = UtilsExtend::AllSprite(atlas, "");
    extendRoleAnition::ClearClone(sprites);
    // Numeric order puts 2 before 10, which text order would not; the stable sort keeps sprites
    // with equal numbers in their collected order.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const engine::Sprite* a, const engine::Sprite* b) { return NameNumber(a) < NameNumber(b); });
    // Zero means two cycles per second: 10 sprites give speed 20, or 0.05 s per frame. A
    // non-finite value becomes 0, which SetClips turns into one cycle per second.
    int speed = speedTime == 0 ? 2 * static_cast<int>(sprites.size())
                               : (std::isfinite(speedTime) ? static_cast<int>(speedTime) : 0);
    SetClips(sprites, speed, true);
}

SrcAnimator& SrcAnimator::SetClips(std::span<engine::Sprite* const> spriteClips, int speed, bool looping) {
    // Runs first so that a later Awake finds the work done and cannot replace these clips with the
    // atlas frames.
    Init();
    clipsCount = 0;
    keyFramePool.clear();
    if (spriteClips.empty()) {
        clips.clear();
        return *this;
    }
    clips.assign(spriteClips.begin(), spriteClips.end());
    clipsCount = static_cast<int32_t>(clips.size());
    setSprite(clips[0].Get());
    // Eight clips without a speed get 8 frames per second, so 0.125 s each.
    if (speed <= 0) speed = clipsCount;
    speedTime = 1.f / static_cast<float>(speed);
    loop = looping;
    curFrame = 0;
    return *this;
}

// Call this after SetClips, which overwrites the rate.
SrcAnimator& SrcAnimator::SetSpeed(float secFrame) {
    if (secFrame > 0 && std::isfinite(secFrame)) speedTime = 1.f / secFrame;
    return *this;
}

void SrcAnimator::setSprite(engine::Sprite* sp) {
    shown.Reset(sp);
    if (engine::SpriteRenderer* r = render.Get()) r->SetSprite(sp);
    if (engine::Image* img = image.Get()) {
        img->SetSprite(sp);
        if (needNativeSize) ResizeToNative(sp);
    }
}

void SrcAnimator::ResizeToNative(engine::Sprite* sp) {
    auto* rect = image.Get() ? image.Get()->GetNode()->GetComponent<engine::RectTransform>() : nullptr;
    if (!sp || !rect) return;
    // Layout pixels: 100 per world unit, as the canvas counts them.
    rect->SetSizeDelta(sp->Size() * 100.f);
}

void SrcAnimator::Update() {
    if ((!visible && keyFramePool.empty()) || clipsCount == 0) return;
    float now = engine::Time::TimeSinceLevelLoad();
    if (now - lastTime < speedTime) return;
    // Late time is dropped, not caught up: at 0.1 s per frame, a 0.35 s gap still advances one
    // frame.
    lastTime = now;
    setSprite(clips[static_cast<size_t>(curFrame)].Get());
    auto event = keyFramePool.find(curFrame);
    if (event != keyFramePool.end()) {
        // Moved out while it runs: the callback may register events, this frame's included.
        int32_t frame = curFrame;
        EventFrame running = std::move(event->second);
        keyFramePool.erase(event);
        bool remove = running.Invoke();
        // The event goes back unless it is finished or its callback registered a new one for this
        // frame, which then wins.
        if (!remove && !keyFramePool.contains(frame)) keyFramePool.emplace(frame, std::move(running));
    }
    if (clipsCount == 0) return;  // the callback cleared the frames
    // If the callback set new clips, frame 0 is already shown, so moving on to 1 skips nothing.
    // Without looping, the last frame is shown again on later ticks, so events added to it still
    // fire.
    if (curFrame < clipsCount - 1)
        ++curFrame;
    else if (loop)
        curFrame = 0;
    else
        curFrame = clipsCount - 1;
}

void SrcAnimator::OnEvent(int frameCnt, std::function<void()> a, bool endDel) {
    // With no frames to wait for, the callback runs at once and is not stored.
    if (clipsCount == 0) {
        engine::Log::Warning(NoFramesWarning);
        if (a) a();
        return;
    }
    auto existing = keyFramePool.find(frameCnt);
    // A frame holds one event. An earlier one runs now rather than being lost, and leaves the map
    // first because its callback may change the map.
    if (existing != keyFramePool.end()) {
        EventFrame earlier = std::move(existing->second);
        keyFramePool.erase(existing);
        earlier.Invoke();
    }
    keyFramePool[frameCnt] = EventFrame::Get(std::move(a), endDel);
}

// Five clips give frame 2 and eight give frame 4; with two or fewer the callback runs immediately.
void SrcAnimator::OnHalf(std::function<void()> a, bool endDel) {
    if (clipsCount <= 2) {
        engine::Log::Warning(NoFramesWarning);
        if (a) a();
        return;
    }
    OnEvent(clipsCount / 2, std::move(a), endDel);
}

SrcAnimator& SrcAnimator::setNativeSize(float rate) { return setNativeSize(engine::Vector3{rate, rate, rate}); }

SrcAnimator& SrcAnimator::setNativeSize(engine::Vector3 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z)) {
        engine::Log::Warning("SrcAnimator: native size scale is not finite; ignored");
        return *this;
    }
    // An image is first resized to the shown sprite, then scaled; a renderer is only scaled.
    if (engine::Image* img = image.Get()) {
        ResizeToNative(shown.Get());
        img->GetNode()->SetLocalScale(size);
    } else {
        GetNode()->SetLocalScale(size);
    }
    return *this;
}

}  // namespace zorvan
