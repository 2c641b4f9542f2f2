#pragma once
// Drop shadow: a copy of the graphic's mesh offset by the effect distance, drawn beneath it in
// the effect colour (its alpha scaled by the graphic's own when useGraphicAlpha is set).
#include <span>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/UIVertex.h"

namespace zorvan::engine {

class Shadow : public BaseMeshEffect {
public:
    // Offsets beyond this are clamped, as no shadow lies further from its graphic.
    static constexpr float MaxEffectDistance = 600.f;

    Shadow() = default;
    Shadow(const Shadow& other);

    Color EffectColor() const { return effectColor; }
    void SetEffectColor(Color value);
    Vector2 EffectDistance() const { return effectDistance; }
    // Each axis clamped to +-MaxEffectDistance; NaN becomes 0.
    void SetEffectDistance(Vector2 value);
    bool UseGraphicAlpha() const { return useGraphicAlpha; }
    void SetUseGraphicAlpha(bool value);

    void ModifyMesh(MeshBuilder& mesh) override;
    void VisitFields(FieldVisitor& visitor) override;

protected:
    // Rebuilds the mesh with one recoloured copy per offset beneath the original.
    void DrawCopies(MeshBuilder& mesh, std::span<const Vector2> offsets);

private:
    std::vector<UIVertex> vertices;
    std::vector<int32_t> indices;
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
};

}  // namespace zorvan::engine
