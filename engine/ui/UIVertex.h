#pragma once
// One vertex of a UI mesh.
#include "engine/core/Color.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0, uv1, uv2, uv3;
    bool operator==(const UIVertex&) const = default;
};

}  // namespace zorvan::engine
