#pragma once
// What the renderer keeps for one graphic: its last mesh, the texture it samples, a draw alpha
// and a cull switch.
// A culled graphic draws nothing and is not hit by raycasts.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render2d/Texture2D.h"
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
    // Takes the mesh's buffers, leaving the builder with the previous ones to refill.
    void TakeMesh(MeshBuilder& mesh) { mesh.Swap(vertices, indices, fillId); }
    void Clear();
    const std::vector<UIVertex>& Vertices() const { return vertices; }
    const std::vector<int32_t>& Indices() const { return indices; }
    // The fill id of the builder the mesh came from (see MeshBuilder::FillId); 0 after Clear.
    uint64_t FillId() const { return fillId; }

    // Null (or destroyed) means the default white texture.
    Texture2D* GetTexture() const { return texture.Get(); }
    void SetTexture(Texture2D* value) { texture = value; }

private:
    Ref<Texture2D> texture;
    std::vector<UIVertex> vertices;
    std::vector<int32_t> indices;
    uint64_t fillId = 0;
    float alpha = 1.f;
    bool cull = false;
};

}  // namespace zorvan::engine
