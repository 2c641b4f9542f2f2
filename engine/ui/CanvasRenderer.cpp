/*
 * Stores one graphic's draw alpha and mesh, copying from a builder or emptying the mesh.
 */
#include "engine/ui/CanvasRenderer.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Mathf.h"

namespace zorvan::engine {

void CanvasRenderer::SetAlpha(float value) {
    if (std::isnan(value)) throw std::invalid_argument("CanvasRenderer: alpha must be a number");
    alpha = Mathf::Clamp01(value);
}

void CanvasRenderer::SetMesh(const MeshBuilder& mesh) {
    // Copies, so the builder keeps its contents, unlike TakeMesh; assign can reuse the storage
    // already held here.
    vertices.assign(mesh.Vertices().begin(), mesh.Vertices().end());
    indices.assign(mesh.Indices().begin(), mesh.Indices().end());
    fillId = mesh.FillId();
}

void CanvasRenderer::Clear() {
    vertices.clear();
    indices.clear();
    fillId = 0;
}

}  // namespace zorvan::engine
