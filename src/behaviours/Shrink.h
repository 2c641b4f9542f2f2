#pragma once
// Pulses a UI image's alpha between 1 and 0, perUpdateAlpha x 50 per second each way.
#include "engine/core/Component.h"
#include "engine/ui/Image.h"

namespace zorvan {

class Shrink final : public engine::Component {
public:
    Shrink() = default;
    Shrink(const Shrink& other) : Component(other), perUpdateAlpha(other.perUpdateAlpha) {}

    float perUpdateAlpha = 0.01f;
    bool FadingOut() const { return revert; }

    void Awake() override { img.Reset(GetComponent<engine::Image>()); }
    void Update() override;

private:
    engine::Ref<engine::Image> img;
    bool revert = false;
};

}  // namespace zorvan
