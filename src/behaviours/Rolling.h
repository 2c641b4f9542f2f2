#pragma once
// Spins the object about its chosen local axes at perAngle x 100 degrees per second.
#include "engine/core/Component.h"

namespace zorvan {

class Rolling final : public engine::Component {
public:
    Rolling() = default;
    Rolling(const Rolling& other) = default;

    float perAngle = 0;
    bool x = false, y = false, z = false;

    void LateUpdate() override;
};

}  // namespace zorvan
