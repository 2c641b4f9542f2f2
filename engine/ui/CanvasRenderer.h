#pragma once
// What the renderer keeps for one graphic: its last mesh, a draw alpha and a cull switch.
// A culled graphic draws nothing and is not hit by raycasts.
#include <cstdint>
#include <vector>

#include "engine/ui/MeshBuilder.h"

namespace zorvan::engine {

class CanvasRenderer {
public:
    bool Cull() const { return cull; }
    void SetCull(bool value) { cull = value; }
    float GetAlpha() const { return alpha; }
    // Clamped to [0, 1]; NaN is refused with std::invalid_argument.
    void SetAlpha(float value);

    void SetMesh(const MeshBuilder& mesh);
    void Clear();
    const std::vector<UIVertex>& Vertices() const { return vertices; }
    const std::vector<int32_t>& Indices() const { return indices; }

private:
    std::vector<UIVertex> vertices;
    std::vector<int32_t> indices;
    float alpha = 1.f;
    bool cull = false;
};

}  // namespace zorvan::engine
