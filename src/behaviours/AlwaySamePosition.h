#pragma once
// Keeps this object at another object's world position (the main camera's when asked and no
// target is set).
#include "engine/core/Component.h"

namespace zorvan {

class AlwaySamePosition final : public engine::Component {
public:
    AlwaySamePosition() = default;
    AlwaySamePosition(const AlwaySamePosition& other) = default;

    engine::Ref<engine::Node> target;
    bool NoTargetWithCamera = false;

    void Awake() override;
    void Update() override;
};

}  // namespace zorvan
