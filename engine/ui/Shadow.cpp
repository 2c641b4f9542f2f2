/*
 * Draws a drop shadow by rebuilding the graphic's mesh with tinted, shifted copies under the
 * original. Setters request a redraw only on a real change; ModifyMesh then hands its single
 * offset to DrawCopies, which works in two member buffers that keep their memory between rebuilds.
 */
#include "engine/ui/Shadow.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/ui/MeshBuilder.h"

namespace zorvan::engine {

Shadow::Shadow(const Shadow& other)
    : BaseMeshEffect(other),
      effectColor(other.effectColor),
      effectDistance(other.effectDistance),
      useGraphicAlpha(other.useGraphicAlpha) {}

void Shadow::SetEffectColor(Color value) {
    if (value == effectColor) return;
    effectColor = value;
    RedrawGraphic();
}

void Shadow::SetEffectDistance(Vector2 value) {
    // NaN has to become 0 here: it never equals itself, so the comparison below would report a
    // change on every call.
    auto clamp = [](float v) { return std::isnan(v) ? 0.f : Mathf::Clamp(v, -MaxEffectDistance, MaxEffectDistance); };
    value = {clamp(value.x), clamp(value.y)};
    if (value == effectDistance) return;
    effectDistance = value;
    RedrawGraphic();
}

void Shadow::SetUseGraphicAlpha(bool value) {
    if (value == useGraphicAlpha) return;
    useGraphicAlpha = value;
    RedrawGraphic();
}

void Shadow::DrawCopies(MeshBuilder& mesh, std::span<const Vector2> offsets) {
    const std::vector<UIVertex>& source = mesh.Vertices();
    const size_t n = source.size();
    if (n == 0) return;
    vertices.clear();
    // Indices and vertices are copied out before mesh.Clear(), as source may refer to the mesh's
    // own storage.
    indices.assign(mesh.Indices().begin(), mesh.Indices().end());
    const Color32 tint = Color32::From(effectColor);
    for (Vector2 offset : offsets)
        for (const UIVertex& v : source) {
            UIVertex copy = v;
            copy.position.x += offset.x;
            copy.position.y += offset.y;
            copy.color = tint;
            // Integer scaling: a tint alpha of 128 over a vertex alpha of 128 gives 128 * 128 /
            // 255 = 64.
            if (useGraphicAlpha) copy.color.a = static_cast<uint8_t>(tint.a * v.color.a / 255);
            vertices.push_back(copy);
        }
    // The original goes in last so that its triangles are drawn over the copies.
    vertices.insert(vertices.end(), source.begin(), source.end());
    mesh.Clear();
    for (const UIVertex& v : vertices) mesh.AddVert(v);
    const size_t copies = offsets.size() + 1;
    for (size_t c = 0; c < copies; ++c) {
        // With 4 vertices and one offset, the shadow uses vertices 0-3 and the original 4-7.
        const auto base = static_cast<int>(c * n);
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            mesh.AddTriangle(base + indices[i], base + indices[i + 1], base + indices[i + 2]);
    }
}

void Shadow::ModifyMesh(MeshBuilder& mesh) {
    const Vector2 offset[1] = {effectDistance};
    DrawCopies(mesh, offset);
}

void Shadow::VisitFields(FieldVisitor& visitor) {
    visitor.Field("effectColor", effectColor);
    visitor.Field("effectDistance", effectDistance);
    visitor.Field("useGraphicAlpha", useGraphicAlpha);
}

}  // namespace zorvan::engine
