/*
 * Appends to and edits two buffers: vertices, and indices that name them three to a triangle.
 * Vertices go in before the triangles that use them, because AddTriangle checks against the
 * current count. Each change made here also sets the fill id to 0, so the filler must set its id
 * last.
 */
#include "engine/ui/MeshBuilder.h"

#include <stdexcept>
#include <string>

namespace zorvan::engine {
namespace {

void CheckIndex(int index, int count) {
    if (index < 0 || index >= count)
        throw std::out_of_range("MeshBuilder: vertex " + std::to_string(index) + " of " + std::to_string(count));
}

}  // namespace

void MeshBuilder::Clear() {
    fillId = 0;
    vertices.clear();
    indices.clear();
}

void MeshBuilder::AddVert(Vector3 position, Color32 color, Vector4 uv0) {
    fillId = 0;
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices.push_back(v);
}

void MeshBuilder::AddTriangle(int a, int b, int c) {
    // All three are checked before anything is stored, so a throw leaves the mesh and its fill id
    // as they were.
    for (int i : {a, b, c}) CheckIndex(i, CurrentVertCount());
    fillId = 0;
    indices.insert(indices.end(), {a, b, c});
}

void MeshBuilder::AddUIVertexQuad(const std::array<UIVertex, 4>& quad) {
    fillId = 0;
    const int start = CurrentVertCount();
    vertices.insert(vertices.end(), quad.begin(), quad.end());
    // The indices name the four vertices just added, so they need no range check (text emits
    // a quad per glyph on every redraw).
    const int32_t triangles[6] = {start, start + 1, start + 2, start + 2, start + 3, start};
    // With 8 vertices present before, the new triangles are (8, 9, 10) and (10, 11, 8).
    indices.insert(indices.end(), triangles, triangles + 6);
}

void MeshBuilder::SetColors(size_t begin, size_t end, Color32 color) {
    // An empty range at the very end passes: 4 to 4 of 4 vertices recolours nothing.
    if (begin > end || end > vertices.size())
        throw std::out_of_range("MeshBuilder: colours of vertices " + std::to_string(begin) + " to " +
                                std::to_string(end) + " of " + std::to_string(vertices.size()));
    fillId = 0;
    for (size_t i = begin; i < end; ++i) vertices[i].color = color;
}

const UIVertex& MeshBuilder::GetVertex(int index) const {
    CheckIndex(index, CurrentVertCount());
    // The reference points into the buffer, so adding vertices can invalidate it.
    return vertices[static_cast<size_t>(index)];
}

void MeshBuilder::SetVertex(int index, const UIVertex& vertex) {
    CheckIndex(index, CurrentVertCount());
    fillId = 0;
    vertices[static_cast<size_t>(index)] = vertex;
}

}  // namespace zorvan::engine
