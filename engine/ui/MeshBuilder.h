#pragma once
// Collects the vertices and triangles a graphic emits while its mesh is rebuilt.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/ui/UIVertex.h"

namespace zorvan::engine {

class MeshBuilder {
public:
    void Clear();
    int CurrentVertCount() const { return static_cast<int>(vertices.size()); }
    int CurrentIndexCount() const { return static_cast<int>(indices.size()); }

    void AddVert(const UIVertex& vertex) {
        fillId = 0;
        vertices.push_back(vertex);
    }
    void AddVert(Vector3 position, Color32 color, Vector4 uv0);
    // Throws std::out_of_range for an index that names no vertex.
    void AddTriangle(int a, int b, int c);
    // Four corners in order around the quad; two triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    // Appends the quads of source (4 vertices each; a partial one at the end is left out),
    // each vertex passed through transform, triangulated as AddUIVertexQuad does.
    template <typename Transform>
    void AddQuads(std::span<const UIVertex> source, Transform&& transform) {
        fillId = 0;
        const size_t quads = source.size() / 4;
        vertices.reserve(vertices.size() + quads * 4);
        indices.reserve(indices.size() + quads * 6);
        for (size_t q = 0; q < quads; ++q) {
            const auto start = static_cast<int32_t>(vertices.size());
            for (size_t k = 0; k < 4; ++k) vertices.push_back(transform(source[q * 4 + k]));
            const int32_t triangles[6] = {start, start + 1, start + 2, start + 2, start + 3, start};
            indices.insert(indices.end(), triangles, triangles + 6);
        }
    }
    // Sets the colour of the vertices from begin up to end, leaving their other channels as they
    // are. Throws std::out_of_range when the range is not inside the mesh.
    void SetColors(size_t begin, size_t end, Color32 color);
    // Throws std::out_of_range.
    const UIVertex& GetVertex(int index) const;
    void SetVertex(int index, const UIVertex& vertex);

    const std::vector<UIVertex>& Vertices() const { return vertices; }
    const std::vector<int32_t>& Indices() const { return indices; }
    // Exchanges the buffers and their fill ids with the given ones (a renderer taking the mesh
    // without a copy).
    void Swap(std::vector<UIVertex>& otherVertices, std::vector<int32_t>& otherIndices, uint64_t& otherFillId) {
        vertices.swap(otherVertices);
        indices.swap(otherIndices);
        std::swap(fillId, otherFillId);
    }

    // A name the filler gives the mesh it just made, so it can tell later that a mesh is still
    // exactly its own; every other change sets it back to 0 (none).
    uint64_t FillId() const { return fillId; }
    void SetFillId(uint64_t id) { fillId = id; }

private:
    std::vector<UIVertex> vertices;
    std::vector<int32_t> indices;
    uint64_t fillId = 0;
};

}  // namespace zorvan::engine
