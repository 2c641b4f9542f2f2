#pragma once
// A bar of two filled images: rising, the back bar jumps to the new level and the front bar
// follows smoothly; falling, the front bar drops at once and the back bar trails down, so
// the lost part stays visible a moment. 64-bit values against a 64-bit maximum, and an
// optional label refreshed at most once per interval of real time.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/tween/UIAnimationHandle.h"
#include "src/tween/UIEase.h"

namespace zorvan {

enum class ProgressTextMode : int32_t { Current = 0, CurrentMax = 1, Percent = 2 };

class ProgressBarDoubleUltimate final : public engine::Component {
public:
    // Label text from the rate (0 to 1).
    using TextFormatter = std::function<std::string(float rate)>;

    ProgressBarDoubleUltimate();
    ProgressBarDoubleUltimate(const ProgressBarDoubleUltimate& other);

    // Sets maximum and value without animation.
    void Init(int64_t current, int64_t max, TextFormatter textVal = {});
    // Animates to the value.
    void SetValue(int64_t current, TextFormatter textVal = {});
    // SetValue when the maximum is unchanged, else Init.
    void SetValueAuto(int64_t current, int64_t max, TextFormatter textVal = {});
    void SetDuration(float value);
    void SetEase(UIEase value) { ease = value; }
    // 0 for a maximum of 0 or less, else current / max clamped to [0, 1].
    static float GetRate(int64_t current, int64_t max);

    void RefreshTextNow();
    void QueueTextRefresh();
    void KillAnimationHandles();

    void OnDisable() override;

    engine::Image* bgBar = nullptr;
    engine::Image* frontBar = nullptr;
    engine::Text* valText = nullptr;
    float animationDuration = 0.3f;
    UIEase ease = UIEase::CubicOut;
    ProgressTextMode textMode = ProgressTextMode::Current;
    // Minimum seconds between label refreshes; 0 or less refreshes at once.
    float textRefreshInterval = 0.1f;

    int64_t MaxValue() const { return maxValue; }
    int64_t CurrentValue() const { return currentValue; }
    UIAnimationHandle BgHandle() const { return bgHandle; }
    UIAnimationHandle FrontHandle() const { return frontHandle; }
    UIAnimationHandle TextRefreshHandle() const { return textRefreshHandle; }

private:
    static void KillHandle(UIAnimationHandle& handle);

    int64_t maxValue = 0;
    int64_t currentValue = 0;
    TextFormatter pendingTextFormatter;
    std::function<void()> refreshTextAction;
    UIAnimationHandle bgHandle;
    UIAnimationHandle frontHandle;
    UIAnimationHandle textRefreshHandle;
};

}  // namespace zorvan
