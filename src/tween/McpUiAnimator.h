#pragma once
// Plays data-described animations on its own UI object: tracks of keyframes on one named
// property each. A track of two keyframes is one tween; more keyframes make an auto-playing
// sequence with one tween per segment. Every tween runs on real time in the UI runtime.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/lite/Ease.h"
#include "src/tween/lite/Tween.h"

namespace zorvan {

class McpUiAnimator final : public engine::Component {
public:
    struct Keyframe {
        float time = 0;
        engine::Vector4 value;  // x, y, z, w; colours use r, g, b, a
    };

    struct Track {
        std::string name = "animation";
        std::string property = "anchoredPosition";
        float duration = 0.35f;
        float delay = 0;
        std::string ease = "easeInOut";
        bool loop = false;
        std::string loopType = "Restart";
        bool autoPlay = true;
        std::string trigger;
        std::vector<Keyframe> keyframes;
    };

    // Limits a track file may not pass; larger lists are refused as malformed.
    static constexpr size_t MaxTracks = 256;
    static constexpr size_t MaxKeyframes = 1024;

    // Tracks from JSON: a list of objects with the Track field names, every field optional;
    // a keyframe is {"time": t, "value": [x, y, z, w]} with up to four numbers. Throws
    // std::invalid_argument naming the first thing that is wrong.
    static std::vector<Track> ParseTracks(std::string_view json);
    // Ease names of tracks: trimmed, case ignored, a short list; anything else eases in and out.
    static ZorvanTweenLite::Ease ParseEase(std::optional<std::string_view> value);

    McpUiAnimator() = default;
    McpUiAnimator(const McpUiAnimator& other);

    void Play();
    // Stops what runs, then builds the tracks that match the trigger (case ignored), or with
    // an empty trigger those set to auto play.
    void Play(std::string_view trigger);
    // Last to first: applyEnd completes (end values, completion callbacks), else kills.
    void Stop(bool applyEnd = true);
    void Kill(bool complete = false) { Stop(complete); }
    // <= 0 plays from the start, >= 1 jumps to the end; values between and NaN do nothing.
    void SetProgress(float progress);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    std::vector<Track> tracks;
    bool playOnEnable = true;
    // What the last play started; ended tweens stay until the next play or stop.
    std::vector<std::unique_ptr<ZorvanTweenLite::Tween>> activeTweens;

private:
    enum class Property { None, AnchoredPosition, LocalPosition, LocalScale, LocalEulerAngles, Alpha, Color, FillAmount, SizeDelta };

    static Property ParseProperty(std::string_view name);
    static void NormalizeTrack(Track& track);
    void NormalizeTracks();
    void CacheComponents();
    engine::CanvasGroup* RequireCanvasGroup();
    void ApplyImmediate(Property property, engine::Vector4 value);
    // The tween from `from` (written first, so the tween starts there) to `to`.
    ZorvanTweenLite::Tweener CreateTween(Property property, engine::Vector4 from, engine::Vector4 to, float duration);
    void BuildTrack(Track& track);

    engine::RectTransform* rect = nullptr;
    engine::Graphic* graphic = nullptr;
    engine::Image* image = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
};

}  // namespace zorvan
