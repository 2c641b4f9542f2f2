#pragma once
// Frame-by-frame sprite animation for characters on a sprite renderer: named frame lists
// (keys), a fixed frame interval on real time, per-sprite placement offsets read from text
// files, horizontal flipping by mirroring the parent node, per-frame and end-of-cycle
// callbacks, and forced plays that ordinary plays cannot interrupt. Frames advance in the
// fixed-rate step.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Sprite.h"
#include "engine/render2d/SpriteRenderer.h"
#include "src/behaviours/SpriteFlip.h"

namespace zorvan {

namespace extendRoleAnition {
// Removes every "(Clone)" from each sprite's name; returns the same list.
std::vector<engine::Sprite*>& ClearClone(std::vector<engine::Sprite*>& list);
}  // namespace extendRoleAnition

class MirAnimation final : public engine::Component {
public:
    enum class PlayMode : int32_t { Auto = 0, Set = 1 };
    struct MirEvent {
        std::function<void()> a;
        bool del = false;
    };
    using Placement = std::unordered_map<std::string, engine::Vector2>;

    MirAnimation() = default;
    MirAnimation(const MirAnimation& other) : Component(other), mode(other.mode), scaleRate(other.scaleRate) {}

    PlayMode mode = PlayMode::Auto;
    int32_t curFrame = 0;

    MirAnimation& Clear();
    // Null sprites are kept in place (their frames show nothing) and logged.
    MirAnimation& SetFrames(const std::string& key, std::vector<engine::Sprite*> sprites, bool clearClone = true);
    bool HaveKey(const std::string& key) const { return spritesList.contains(key); }
    MirAnimation& SetMode(PlayMode m);
    // Shows one frame (clamped into the list) without placement, callback or change of play.
    MirAnimation& Play(const std::string& key, int frameIndex = 0);
    MirAnimation& SetSprite(engine::Sprite* sp);
    // Null is ignored.
    MirAnimation& SetPlacement(const Placement* placement);
    MirAnimation& SetPlacement(std::span<const engine::TextAsset* const> textArr);
    // One entry per asset with two numeric lines: (line 1, -line 2) x scaleRate. Assets with
    // fewer lines are skipped; a line that is not a number is logged with its line number and
    // its asset skipped.
    Placement ReadPlacement(std::span<const engine::TextAsset* const> textArr) const;
    // Non-finite rates are ignored.
    MirAnimation& SetScaleRate(float r);
    // speed: seconds per frame (NaN and negatives count as 0: every step).
    MirAnimation& Play(float speed, const std::string& key, bool force = false, bool continuePlaying = true);
    MirAnimation& OnFrame(std::function<void(int)> frameAction);
    MirAnimation& OnComplete(std::function<void()> call, const std::string& key);
    MirAnimation& OnStepComplete(std::function<void()> call, const std::string& key);
    MirAnimation& SetHorizontalFlipPic(bool fan);

    static OwnedSprite HorizontalFlipPic(const engine::Sprite* sp) { return SpriteFlip::Horizontal(sp); }
    static std::shared_ptr<engine::Texture2D> VerticalFlipPic(const engine::Texture2D* texture) {
        return SpriteFlip::Vertical(texture);
    }

    const std::string& PlayingKey() const { return playingKey; }
    bool Forced() const { return force; }
    bool Flipped() const { return fan; }

    void Start() override { Init(); }
    void FixedUpdate() override;

private:
    using Frames = std::vector<engine::Ref<engine::Sprite>>;
    struct IdHash {
        size_t operator()(engine::ObjectId id) const { return (static_cast<size_t>(id.generation) << 32) ^ id.index; }
    };

    void Init();
    void Show(engine::Sprite* sp);

    engine::Ref<engine::SpriteRenderer> thisImage;
    std::unordered_map<std::string, std::shared_ptr<const Frames>> spritesList;
    float playSpeed = 0;
    // Real time in double: a float loses milliseconds after days of uptime.
    double lastPlayTime = 0;
    std::shared_ptr<const Frames> playedSprites;
    std::function<void(int)> actionFrame;
    std::string playingKey;
    std::optional<Placement> placementMap;
    std::unordered_map<engine::ObjectId, engine::Vector2, IdHash> spriteSize;
    std::unordered_map<std::string, MirEvent> completeCall;
    engine::Ref<engine::Node> selfTransform;
    engine::Vector2 parentAnchor;
    engine::Vector2 fanAnchor;
    engine::Ref<engine::Node> parentRect;
    bool start = false;
    float scaleRate = 4;
    bool force = false;
    bool fan = false;
};

}  // namespace zorvan
