#pragma once
// Draws UI canvases into an RGBA picture on the CPU, the way a device draws them: every live
// graphic's last mesh (its CanvasRenderer's triangles and texture), in hierarchy order, root
// canvases from the lowest sorting order up. Positions go through the node's world transform;
// a root canvas in a screen-space mode is fitted to the screen, so its world units are screen
// pixels (y up). World-space canvases have no camera here and are drawn as if they were
// screen-space too.
//
// Coverage follows pixel centres with a top-left rule on edges, so triangles sharing an edge
// cover each pixel on it exactly once. Textures are sampled bilinearly with clamped edges;
// the source is vertex colour times texel, its alpha scaled by the renderer's alpha and the
// canvas groups above it, and it is blended "over" in straight alpha.
//
// Graphics that are inactive, disabled or culled draw nothing, nor does anything below a
// disabled canvas. The UI layer has no masks yet, so nothing is clipped. Meshes come from the last
// rebuild: run a frame (or CanvasUpdateRegistry::PerformUpdate) before drawing.
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/ui/RasterImage.h"

namespace zorvan::engine {

class Canvas;
class Graphic;
class Node;
class Texture2D;
struct UIVertex;

class UiRaster {
public:
    // Vertices farther than this from the picture (in pixels) are beyond what the fixed-point
    // edge tests hold: their triangles are dropped and counted.
    static constexpr float MaxCoordinate = 1 << 20;

    // The picture's size in screen pixels. Throws std::invalid_argument as RasterImage does.
    UiRaster(int width, int height);

    void Clear(Color32 background);
    // The canvas's subtree, whether it is a root canvas or not. Allocates nothing once the
    // raster has drawn meshes that large.
    void DrawCanvas(const Canvas& canvas);
    // Every active root canvas of the loaded scenes and the persistent one, lower sorting
    // orders first, ties in scene and hierarchy order. Each scene's root list is a copy.
    void DrawScenes();

    const RasterImage& Picture() const { return picture; }

    // Counters since construction, so tests and benchmarks see what was drawn.
    struct Stats {
        uint64_t graphics = 0;           // graphics whose mesh was drawn
        uint64_t triangles = 0;          // triangles rasterised
        uint64_t pixels = 0;             // pixels covered by them
        uint64_t droppedTriangles = 0;   // refused: an index outside the mesh or a non-finite or far vertex
    };
    const Stats& GetStats() const { return stats; }

private:
    // A mesh vertex in 24.8 fixed-point picture coordinates (y up) with its attributes.
    struct Vertex {
        int64_t x = 0, y = 0;
        float r = 0, g = 0, b = 0, a = 0, u = 0, v = 0;
    };
    void CollectRootCanvases(Node& node);
    void DrawNode(const Node& node, float parentGroupAlpha);
    void DrawGraphic(const Graphic& graphic, float alpha);
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Texture2D* texture);

    RasterImage picture;
    std::vector<Canvas*> canvases;
    std::vector<Vertex> screenVertices;
    std::vector<uint8_t> vertexValid;
    Stats stats;
};

}  // namespace zorvan::engine
