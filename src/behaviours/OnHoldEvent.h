#pragma once
// Shows an object while the pointer hovers over this node.
#include "engine/core/Component.h"

namespace zorvan {

class OnHoldEvent final : public engine::Component {
public:
    OnHoldEvent() = default;
    OnHoldEvent(const OnHoldEvent& other) : Component(other), activeObj(other.activeObj) {}

    engine::Ref<engine::Node> activeObj;

    void Start() override;
};

}  // namespace zorvan
