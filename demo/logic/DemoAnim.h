#pragma once
// The demo's animation and player-cache part: a double bar that falls then rises, a
// keyframe animation on a badge, and a few player-cache values that the next run reads back.
// Each step logs one line; Done() once everything has been shown.
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Object.h"

namespace zorvan {
class McpUiAnimator;
class ProgressBarDoubleUltimate;
}  // namespace zorvan

namespace zorvan::demo {

class DemoAnim {
public:
    // Builds its nodes under the canvas and starts at once.
    explicit DemoAnim(engine::Node& canvas);

    // Once per frame.
    void Tick();
    bool Done() const { return stage == Stage::Done; }
    // Empty unless something failed.
    const std::string& Error() const { return error; }

    // The bar falls at once and rises after FallSeconds, so a picture taken 1.5 s into the
    // game catches the rise half way.
    static constexpr float FallSeconds = 1.4f;
    static constexpr float RiseSeconds = 0.5f;
    static constexpr float MiddleSeconds = 0.15f;

private:
    enum class Stage { Falling, Rising, Done };

    void RoundTripCache();
    void BuildBar(engine::Node& canvas);
    void BuildBadge(engine::Node& canvas);
    std::string BarState() const;

    // Weak: the nodes go with the canvas, which may go first.
    engine::Ref<ProgressBarDoubleUltimate> bar;
    engine::Ref<McpUiAnimator> badge;
    Stage stage = Stage::Falling;
    float elapsed = 0;
    std::string middle;
    std::string error;
};

}  // namespace zorvan::demo
