/*
 * Hands DrawCopies the effect distance with all four combinations of signs on its axes.
 */
#include "engine/ui/Outline.h"

namespace zorvan::engine {

void Outline::ModifyMesh(MeshBuilder& mesh) {
    const Vector2 d = EffectDistance();
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    DrawCopies(mesh, offsets);
}

}  // namespace zorvan::engine
