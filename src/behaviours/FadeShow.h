#pragma once
// A sprite animation that jumps to a random screen position with a new random rate at the end
// of every cycle.
#include <span>

#include "engine/core/Component.h"
#include "engine/render2d/Sprite.h"
#include "src/behaviours/SrcAnimator.h"

namespace zorvan {

class FadeShow final : public engine::Component {
public:
    FadeShow() = default;
    FadeShow(const FadeShow& other) : Component(other) {}

    void SetClips(std::span<engine::Sprite* const> sprites);
    SrcAnimator* Animator() const { return anima.Get(); }

    void Awake() override;

private:
    void Jump();

    engine::Ref<SrcAnimator> anima;
};

}  // namespace zorvan
