#pragma once
// Floats the object back and forth along the chosen local axes, endlessly, with sine easing;
// frozen while disabled.
#include <cstdint>

#include "engine/core/Component.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan {

class Floating final : public engine::Component {
public:
    Floating() = default;
    Floating(const Floating& other)
        : Component(other), x(other.x), y(other.y), z(other.z), gap(other.gap), time(other.time) {}

    bool x = false, y = false, z = false;
    int32_t gap = 10;
    float time = 1;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    UIAnimationHandle ax, ay, az;
};

}  // namespace zorvan
