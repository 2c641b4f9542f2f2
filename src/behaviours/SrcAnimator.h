#pragma once
// Plays one frame list on a UI image (objects with a layout rectangle) or a sprite renderer,
// optionally taken from a sprite atlas in the order of the numbers in the sprite names, with
// looping, a playback rate and callbacks bound to frame numbers. Time is the scene's game
// time. On a sprite renderer it plays only while seen (or while a frame event waits).
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Sprite.h"
#include "engine/render2d/SpriteAtlas.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "src/behaviours/EventFrame.h"

namespace zorvan {

class SrcAnimator final : public engine::Component {
public:
    static constexpr const char* NoFramesWarning = "frame img length is 0,so this event is happened now";

    SrcAnimator() = default;
    SrcAnimator(const SrcAnimator& other)
        : Component(other), speedTime(other.speedTime), needNativeSize(other.needNativeSize), imgs(other.imgs) {}

    // Editor: frames per second; after SetClips: seconds per frame.
    float speedTime = 0;
    bool needNativeSize = false;
    engine::Ref<engine::SpriteAtlas> imgs;

    // speed in frames per second; 0 (or less) plays one cycle per second.
    SrcAnimator& SetClips(std::span<engine::Sprite* const> spriteClips, int speed = 0, bool loop = true);
    // Frames per second; values that are not positive and finite are ignored.
    SrcAnimator& SetSpeed(float secFrame);
    void Loop(bool value) { loop = value; }
    void OnEvent(int frameCnt, std::function<void()> a, bool endDel = true);
    void OnComplete(std::function<void()> a, bool endDel = true) { OnEvent(clipsCount - 1, std::move(a), endDel); }
    void OnHalf(std::function<void()> a, bool endDel = true);
    SrcAnimator& setNativeSize(float rate = 1);
    SrcAnimator& setNativeSize(engine::Vector3 size);

    int CurFrame() const { return curFrame; }
    int ClipsCount() const { return clipsCount; }
    // The frame shown last (what the image or renderer shows).
    engine::Sprite* Shown() const { return shown.Get(); }
    bool Visible() const { return visible; }

    void Awake() override { Init(); }
    void Update() override;
    void OnDestroy() override { keyFramePool.clear(); }
    void OnBecameVisible() override { visible = true; }
    void OnBecameInvisible() override { visible = false; }

private:
    void Init();
    void setSprite(engine::Sprite* sp);
    void ResizeToNative(engine::Sprite* sp);

    engine::Ref<engine::Image> image;
    engine::Ref<engine::SpriteRenderer> render;
    std::vector<engine::Ref<engine::Sprite>> clips;
    int32_t clipsCount = 0;
    bool loop = true;
    std::unordered_map<int32_t, EventFrame> keyFramePool;
    bool inited = false;
    bool visible = false;
    int32_t curFrame = 0;
    float lastTime = 0;
    engine::Ref<engine::Sprite> shown;
};

}  // namespace zorvan
