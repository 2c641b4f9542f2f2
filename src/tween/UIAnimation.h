#pragma once
// The state of one running UI tween and the code that advances it by one frame. Records are
// pooled by the runtime and reset in place; the runtime gives them ids and steps them, and
// a sequence can take one out of the runtime and step it itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Vector.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/UIEase.h"

namespace zorvan {

enum class UIAnimationType : int32_t {
    Move = 0,
    LocalMove = 1,
    Scale = 2,
    Rotate = 3,
    WorldRotate = 4,
    Fade = 5,
    FillAmount = 6,
    Float = 7,
    Color = 8,
    Jump = 9,
    LocalJump = 10,
    PunchScale = 11,
    Shake = 12,
    Path = 13,
    ShakeRotation = 14,
    LocalMoveX = 15,
    LocalMoveY = 16,
    LocalMoveZ = 17,
    Delay = 18,
    CustomTimeline = 19,
};

enum class UILoopType : int32_t { Restart = 0, Yoyo = 1 };

// Where a Float tween's value goes: its receiver, or straight into an engine property of
// its target. Built-in properties skip the call through a receiver on the per-frame path.
enum class UIValueSink : uint8_t {
    Receiver = 0,
    AnchoredPosition = 1,  // RectTarget's anchored position = lerp(FromVector, ToVector, value)
};

class alignas(64) UIAnimation {
public:
    using Vector3 = engine::Vector3;
    using Color = engine::Color;

    // Fields the record's own step reads come first; it runs when a tween starts, loops, ends
    // or was changed, the runtime's dense step in between.
    bool Killed = false;
    bool CompleteRequested = false;
    bool Paused = false;
    bool Reverse = false;
    bool StartCallbackInvoked = false;
    bool CheckValidityTarget = false;
    bool UseUnscaledTime = false;
    bool Completing = false;
    UIAnimationType Type = UIAnimationType::Delay;
    UIEase Ease = UIEase::Linear;
    UILoopType LoopType = UILoopType::Restart;
    UIValueSink Sink = UIValueSink::Receiver;
    int32_t Id = 0;
    float Duration = 0;
    float DurationInverse = 0;
    float Elapsed = 0;
    float DelayRemaining = 0;
    float TimeScale = 1;
    float FromFloat = 0;
    float ToFloat = 0;
    int32_t Loops = 1;  // -1 endless; 0 behaves as 1
    int32_t CompletedLoops = 0;
    engine::Ref<engine::Object> ValidityTarget;
    engine::Ref<engine::Node> Target;
    Vector3 FromVector;
    Vector3 ToVector;
    std::function<void(float)> FloatCallback;
    std::function<void()> UpdateCallback;

    engine::Ref<engine::RectTransform> RectTarget;  // for the AnchoredPosition sink
    engine::Ref<engine::Image> ImageTarget;
    engine::Ref<engine::Graphic> GraphicTarget;
    engine::Ref<engine::CanvasGroup> CanvasGroupTarget;
    engine::Ref<engine::Object> Owner;
    Vector3 ExtraVector;  // Jump: x = jump count; PunchScale: the punch
    std::shared_ptr<const std::vector<Vector3>> PathPoints;  // shared with the caller, not copied
    Color FromColor = Color::White();
    Color ToColor = Color::White();
    float Delay = 0;
    float ExtraFloat = 0;  // Jump: height; Shake, ShakeRotation: strength
    int32_t Vibrato = 20;
    uint32_t ShakeSeed = 1;
    std::function<bool(float)> CustomTimelineCallback;
    std::function<void()> StartCallback;
    std::function<void()> CompleteCallback;

    // Advances by one step; false once the tween has ended (completed, killed or invalid).
    bool Tick(float deltaTime);
    void ResetForRent();
    // Re-arms a record held by a sequence for the sequence's next loop.
    void RestartForLoop(bool reverse);
    // Loops x duration + delay; +inf when endless; capped at the largest finite float.
    float EstimatedTotalDuration() const;
    bool HasFiniteParameters() const;
    void ResolveValidityTarget();
    bool IsTargetValid() const;
    bool IsValidForSequence() const { return IsTargetValid(); }
    // Writes the end state of the whole run.
    void ApplyFinalValue();
    // The end of a step inside a loop, once its value is written: false when the tween was
    // killed or completed meanwhile.
    bool FinishValueStep() { return !Killed && !ConsumeCompleteRequest(); }

    // Replaces a callback; safe while that callback runs.
    void SetStartCallback(std::function<void()> cb);
    void SetCompleteCallback(std::function<void()> cb);
    void SetUpdateCallback(std::function<void()> cb);

    // The live validity target; during a step, the object that step's check found.
    engine::Object* LiveValidityTarget() const;

    // The signed noise of the shake kinds, in [-1, 1].
    static float HashSigned(uint32_t x);

private:
    void ApplyProgress(float raw, bool invokeUpdate);
    void WriteBoundary(float raw, float directional);
    void WriteValue(float raw, float directional, float eased);
    bool ConsumeCompleteRequest();
    bool ZeroDurationStep();
    bool CustomTimelineStep(float dt);
    bool LoopBoundaryStep();
    void RunStartCallback();
    // Most slots are empty: that test stays inline on the per-frame path.
    void Run(std::function<void()>& slot) {
        stepObject = nullptr;  // callbacks may destroy it
        if (slot) RunSet(slot);
    }
    void RunSet(std::function<void()>& slot);
    bool RunTimeline(float elapsed);
    // The validity test, handing out the live object it found.
    bool FindTarget(engine::Object*& found) const;
    template <typename T>
    T* Live(const engine::Ref<T>& ref) const;

    // Bumped whenever a callback slot is replaced or the record is reset, so a callback that
    // runs while its slot changes is not put back afterwards.
    uint32_t callbackEpoch = 0;
    // Set for the length of a step, cleared whenever a callback runs.
    engine::Object* stepObject = nullptr;
};

}  // namespace zorvan
