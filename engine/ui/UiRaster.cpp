/*
 * Paints canvas meshes in software, turning each graphic's triangles into blended pixels of the
 * picture. DrawScenes gathers the root canvases into a reused list and orders them, DrawCanvas
 * works out the group alpha from above, and DrawNode carries that alpha down the hierarchy.
 * DrawGraphic then converts a mesh to fixed-point screen vertices, and DrawTriangle fills spans
 * row by row through Sample and BlendOver. Painting has no depth test, so the order of the walk
 * alone decides what lies on top. The vertex buffers are overwritten by each graphic, so their
 * contents hold only until the next one.
 */
#include "engine/ui/UiRaster.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render2d/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIVertex.h"

namespace zorvan::engine {
namespace {

// Eight fraction bits make one pixel 256 units, so x = 3.5 is stored as 896. Half is the offset
// from a pixel's corner to its centre.
constexpr int SubpixelBits = 8;
constexpr int64_t One = int64_t{1} << SubpixelBits;
constexpr int64_t Half = One / 2;
constexpr float Inv255 = 1.f / 255.f;

struct Rgba {
    float r, g, b, a;
};

// Product of this node's enabled groups, up to the first that ignores its parents; whether
// one does.
float NodeGroupAlpha(const Node& node, bool& ignoresParents) {
    // A group that ignores its parents still contributes its own alpha, since the multiplication
    // comes before the break. Groups of 0.5 and then 0.5 with the ignore flag give 0.25, and the
    // caller drops the inherited alpha.
    float alpha = 1.f;
    ignoresParents = false;
    for (int i = 0; i < node.ComponentCount(); ++i) {
        auto* group = dynamic_cast<const CanvasGroup*>(node.GetComponentAt(i));
        if (!group || !group->Enabled()) continue;
        alpha *= group->Alpha();
        if (group->IgnoreParentGroups()) {
            ignoresParents = true;
            break;
        }
    }
    return alpha;
}

// Bilinear, clamped at the edges; uv (0, 0) is the texture's lower-left corner. Weights in
// 1/256 steps, as texture units filter.
Rgba Sample(const Texture2D& texture, float u, float v) {
    const int w = texture.Width(), h = texture.Height();
    // Texel centres lie at half coordinates, hence the -0.5: with w = 4 and u = 0.5, x is 1.5,
    // midway between texels 1 and 2. Clamping before the casts below keeps a far-off uv within int
    // range.
    const float x = std::clamp(u * static_cast<float>(w) - 0.5f, -1.f, static_cast<float>(w));
    const float y = std::clamp(v * static_cast<float>(h) - 0.5f, -1.f, static_cast<float>(h));
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const int tx = static_cast<int>((x - fx0) * 256.f), ty = static_cast<int>((y - fy0) * 256.f);
    // Past an edge both neighbours clamp to the same texel, so the weights no longer matter there
    // and the border colour extends outwards.
    const int x0 = std::clamp(static_cast<int>(fx0), 0, w - 1), x1 = std::clamp(static_cast<int>(fx0) + 1, 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(fy0), 0, h - 1), y1 = std::clamp(static_cast<int>(fy0) + 1, 0, h - 1);
    const size_t row0 = static_cast<size_t>(y0) * static_cast<size_t>(w), row1 = static_cast<size_t>(y1) * static_cast<size_t>(w);
    const uint8_t* data = texture.Data().data();
    auto mix = [&](int p00, int p10, int p01, int p11) {
        // The four weights sum to 65536, so the largest total is 255 * 65536 = 16711680, which
        // fits an int. The factor brings the result back to 0..1.
        const int bottom = p00 * (256 - tx) + p10 * tx, top = p01 * (256 - tx) + p11 * tx;
        return static_cast<float>(bottom * (256 - ty) + top * ty) * (Inv255 / 65536.f);
    };
    // A one-channel texture supplies only alpha. White in the other channels leaves the vertex
    // colour unchanged when the two are multiplied.
    if (texture.Format() == TextureFormat::Alpha8)
        return {1.f, 1.f, 1.f, mix(data[row0 + x0], data[row0 + x1], data[row1 + x0], data[row1 + x1])};
    const uint8_t *p00 = data + (row0 + x0) * 4, *p10 = data + (row0 + x1) * 4, *p01 = data + (row1 + x0) * 4,
                  *p11 = data + (row1 + x1) * 4;
    return {mix(p00[0], p10[0], p01[0], p11[0]), mix(p00[1], p10[1], p01[1], p11[1]), mix(p00[2], p10[2], p01[2], p11[2]),
            mix(p00[3], p10[3], p01[3], p11[3])};
}

// Adding 0.5 rounds to nearest, since the cast truncates: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Straight-alpha "over".
inline void BlendOver(Color32& dst, Rgba src) {
    if (src.a <= 0.f) return;
    if (src.a >= 1.f) {
        dst = {ToByte(src.r), ToByte(src.g), ToByte(src.b), 255};
        return;
    }
    if (dst.a == 255) {  // the common case: an opaque picture stays opaque, no division
        const float keep = (1.f - src.a) * Inv255;
        dst = {ToByte(src.r * src.a + dst.r * keep), ToByte(src.g * src.a + dst.g * keep),
               ToByte(src.b * src.a + dst.b * keep), 255};
        return;
    }
    // With a translucent destination the colours are weighted by their alphas and then divided by
    // the resulting alpha, because the picture stores colours unmultiplied. A source alpha of 0.5
    // over a destination of about 0.5 keeps 0.25 of the latter and gives 0.75.
    const float da = dst.a * Inv255;
    const float keep = da * (1.f - src.a);
    const float oa = src.a + keep;
    if (oa <= 0.f) return;
    const float inv = 1.f / oa;
    dst = {ToByte((src.r * src.a + dst.r * Inv255 * keep) * inv), ToByte((src.g * src.a + dst.g * Inv255 * keep) * inv),
           ToByte((src.b * src.a + dst.b * Inv255 * keep) * inv), ToByte(oa)};
}

// Edge (a -> b) of a counter-clockwise triangle: a pixel centre exactly on it belongs to this
// triangle only for one direction, so the neighbour across the edge leaves it alone.
bool OwnsTies(int64_t dx, int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

}  // namespace

UiRaster::UiRaster(int width, int height) : picture(width, height) {}

void UiRaster::Clear(Color32 background) { picture.Fill(background); }

void UiRaster::DrawScenes() {
    // Clearing keeps the vector's capacity, so repeated draws can reuse the pointer list.
    canvases.clear();
    auto collect = [this](Scene* scene) {
        if (!scene) return;
        for (Node* root : scene->GetRootGameObjects()) CollectRootCanvases(*root);
    };
    for (int i = 0; i < SceneManager::LoadedSceneCount(); ++i) collect(SceneManager::GetLoadedScene(i));
    collect(SceneManager::PersistentScene());
    // Insertion sort: stable, and it needs no buffer.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && canvases[j - 1]->SortingOrder() > canvases[j]->SortingOrder(); --j)
            std::swap(canvases[j - 1], canvases[j]);
    // Later canvases paint over earlier ones, so this must follow the sort. The strict comparison
    // above leaves canvases of equal order as they were collected.
    for (Canvas* canvas : canvases) DrawCanvas(*canvas);
}

// The descent stops at an enabled root canvas because DrawNode walks everything below it. Going
// further could list a canvas that is already drawn as part of that subtree.
void UiRaster::CollectRootCanvases(Node& node) {
    if (!node.ActiveSelf()) return;
    if (auto* canvas = node.GetComponent<Canvas>(); canvas && canvas->Enabled() && canvas->IsRootCanvas()) {
        canvases.push_back(canvas);
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i) CollectRootCanvases(*node.Child(i));
}

// Can be called directly for a nested canvas, so it checks the whole ancestor chain for activity,
// where DrawNode looks only at each node's own flag.
void UiRaster::DrawCanvas(const Canvas& canvas) {
    const Node* node = canvas.GetNode();
    if (!node || !node->ActiveInHierarchy() || !canvas.Enabled()) return;
    // The groups above a nested canvas count too.
    const float above = node->Parent() ? CanvasGroup::EffectiveAlpha(*node->Parent()) : 1.f;
    DrawNode(*node, above);
}

void UiRaster::DrawNode(const Node& node, float parentGroupAlpha) {
    if (!node.ActiveSelf()) return;
    // A disabled nested canvas hides its subtree, as a disabled root canvas does.
    for (int i = 0; i < node.ComponentCount(); ++i)
        if (auto* canvas = dynamic_cast<const Canvas*>(node.GetComponentAt(i)); canvas && !canvas->Enabled()) return;
    bool ignoresParents = false;
    const float own = NodeGroupAlpha(node, ignoresParents);
    // With own = 0.5 and an inherited 0.8 the subtree gets 0.4; if a group here ignores its
    // parents it gets 0.5. The product is passed down, so no node has to climb its ancestors
    // again.
    const float groupAlpha = own * (ignoresParents ? 1.f : parentGroupAlpha);
    for (int i = 0; i < node.ComponentCount(); ++i)
        if (auto* graphic = dynamic_cast<const Graphic*>(node.GetComponentAt(i)))
            DrawGraphic(*graphic, groupAlpha);
    // Children come after the node's own graphics so that they paint over their parent, and later
    // siblings over earlier ones.
    for (int i = 0; i < node.ChildCount(); ++i) DrawNode(*node.Child(i), groupAlpha);
}

void UiRaster::DrawGraphic(const Graphic& graphic, float groupAlpha) {
    if (!graphic.IsActiveAndEnabled()) return;
    const CanvasRenderer& renderer = graphic.GetCanvasRenderer();
    const auto& vertices = renderer.Vertices();
    const auto& indices = renderer.Indices();
    const float alpha = renderer.GetAlpha() * groupAlpha;
    // Leaving before the counter means that culled, empty and fully transparent graphics do not
    // count as drawn.
    if (renderer.Cull() || indices.empty() || alpha <= 0.f) return;
    ++stats.graphics;

    const Matrix4x4 toWorld = graphic.GetNode()->LocalToWorldMatrix();
    const float height = static_cast<float>(picture.Height());
    screenVertices.resize(vertices.size());
    vertexValid.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const UIVertex& in = vertices[i];
        const Vector3 p = toWorld.MultiplyPoint3x4(in.position);
        // NaN fails these comparisons, so non-finite positions are rejected too. The bound keeps
        // the edge arithmetic in 64 bits: 2^20 pixels is 2^28 units, differences reach about 2^29
        // and their products about 2^58.
        const bool ok = std::fabs(p.x) <= MaxCoordinate && std::fabs(p.y) <= MaxCoordinate + height &&
                        std::isfinite(in.uv0.x) && std::isfinite(in.uv0.y);
        vertexValid[i] = ok;
        // The slot may still hold a vertex of an earlier mesh. The zero in vertexValid is what
        // keeps the triangle loop from using it.
        if (!ok) continue;
        Vertex& out = screenVertices[i];
        out.x = std::llround(static_cast<double>(p.x) * One);
        out.y = std::llround(static_cast<double>(p.y) * One);
        out.r = in.color.r * Inv255;
        out.g = in.color.g * Inv255;
        out.b = in.color.b * Inv255;
        // Only alpha takes the renderer and group factor. Scaling the colours as well would darken
        // them, since BlendOver multiplies by alpha itself.
        out.a = in.color.a * Inv255 * alpha;
        out.u = in.uv0.x;
        out.v = in.uv0.y;
    }
    const Texture2D* texture = renderer.GetTexture();
    const size_t count = vertices.size();
    // One or two indices left over at the end form no triangle and are ignored.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const auto ia = static_cast<size_t>(indices[t]), ib = static_cast<size_t>(indices[t + 1]),
                   ic = static_cast<size_t>(indices[t + 2]);
        if (ia >= count || ib >= count || ic >= count || !vertexValid[ia] || !vertexValid[ib] || !vertexValid[ic]) {
            ++stats.droppedTriangles;
            continue;
        }
        DrawTriangle(screenVertices[ia], screenVertices[ib], screenVertices[ic], texture);
    }
}

void UiRaster::DrawTriangle(const Vertex& a, const Vertex& b0, const Vertex& c0, const Texture2D* texture) {
    // Twice the signed area, positive when counter-clockwise. It is zero for collinear or
    // coincident vertices, which cover nothing and would make invArea infinite.
    int64_t area = (b0.x - a.x) * (c0.y - a.y) - (b0.y - a.y) * (c0.x - a.x);
    if (area == 0) return;
    ++stats.triangles;
    // Counter-clockwise (y up) from here on.
    const Vertex& b = area > 0 ? b0 : c0;
    // Swapping two vertices reverses the winding without changing the shape, so meshes facing
    // either way are drawn. The attributes travel with their vertices.
    const Vertex& c = area > 0 ? c0 : b0;
    area = std::abs(area);

    // Pixels whose centres (i + 1/2, in fixed point i * One + Half) lie in the bounding box.
    const int width = picture.Width(), height = picture.Height();
    // A left edge at x = 1.0 (256) gives ceil(0.5) = 1, as pixel 1 has its centre at 1.5. A right
    // edge at 4.0 (1024) gives floor(3.5) = 3.
    auto firstCentre = [](int64_t lo) { return static_cast<int64_t>(std::ceil(static_cast<double>(lo - Half) / One)); };
    auto lastCentre = [](int64_t hi) { return static_cast<int64_t>(std::floor(static_cast<double>(hi - Half) / One)); };
    const int64_t x0 = std::max<int64_t>(0, firstCentre(std::min({a.x, b.x, c.x})));
    const int64_t x1 = std::min<int64_t>(width - 1, lastCentre(std::max({a.x, b.x, c.x})));
    const int64_t y0 = std::max<int64_t>(0, firstCentre(std::min({a.y, b.y, c.y})));
    const int64_t y1 = std::min<int64_t>(height - 1, lastCentre(std::max({a.y, b.y, c.y})));
    if (x0 > x1 || y0 > y1) return;

    // Edge functions, each positive inside and zero on its edge. A tie counts only where the
    // edge owns it: the bias turns "> 0 or owned tie" into ">= 0".
    struct Edge {
        // The steps are the change of the edge value for one pixel right and one pixel up. atRow
        // holds the value at column x0 of the current row, without the bias, so that interpolation
        // stays exact.
        int64_t stepX, stepY, atRow, bias;
    };
    auto edge = [&](const Vertex& p, const Vertex& q) {
        const int64_t dx = q.x - p.x, dy = q.y - p.y;
        const int64_t px = x0 * One + Half, py = y0 * One + Half;
        // Edge values are whole numbers, so subtracting 1 excludes exactly the zero case and no
        // positive value.
        return Edge{-dy * One, dx * One, dx * (py - p.y) - dy * (px - p.x), OwnsTies(dx, dy) ? 0 : -1};
    };
    // At any point the three values sum to the doubled area, so each divided by it is the
    // barycentric weight of the opposite vertex.
    Edge edges[3] = {edge(b, c), edge(c, a), edge(a, b)};  // the weights of a, b and c
    const float invArea = 1.f / static_cast<float>(area);
    const bool textured = texture != nullptr;
    const bool uniform = !textured && a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b &&
                         a.b == c.b && a.a == b.a && a.a == c.a;
    const Rgba flat{a.r, a.g, a.b, a.a};
    // Change of each attribute from one pixel to the next along a row.
    const float dl0 = static_cast<float>(edges[0].stepX) * invArea, dl1 = static_cast<float>(edges[1].stepX) * invArea;
    // The weight of c is 1 - l0 - l1, so the changes of two weights are enough to step each
    // attribute.
    const Rgba step{(a.r - c.r) * dl0 + (b.r - c.r) * dl1, (a.g - c.g) * dl0 + (b.g - c.g) * dl1,
                    (a.b - c.b) * dl0 + (b.b - c.b) * dl1, (a.a - c.a) * dl0 + (b.a - c.a) * dl1};
    const float stepU = (a.u - c.u) * dl0 + (b.u - c.u) * dl1, stepV = (a.v - c.v) * dl0 + (b.v - c.v) * dl1;
    const Color32 flatOpaque{ToByte(a.r), ToByte(a.g), ToByte(a.b), 255};
    std::span<Color32> pixels = picture.MutablePixels();
    const int64_t columns = x1 - x0;

    for (int64_t y = y0; y <= y1; ++y) {
        // The columns where every edge test holds, solved per edge instead of tested per pixel.
        int64_t from = 0, to = columns;
        for (const Edge& e : edges) {
            const int64_t w = e.atRow + e.bias;
            if (e.stepX == 0) {
                // This edge runs along the row, so its value is the same in each column: the whole
                // row passes or the whole row is empty.
                if (w < 0) to = -1;
            } else if (e.stepX > 0) {
                // Rounds up to the first column that passes: w = -1000 with a step of 256 gives 4,
                // where the value is 24, while column 3 still has -232.
                from = std::max(from, w >= 0 ? 0 : (-w + e.stepX - 1) / e.stepX);
            } else {
                // Rounds down to the last column that passes: w = 1000 with a step of -256 gives
                // 3, where the value is 232, while column 4 has -24.
                to = std::min(to, w < 0 ? -1 : w / -e.stepX);
            }
        }
        if (from <= to) {
            stats.pixels += static_cast<uint64_t>(to - from + 1);
            // Picture rows run from the top down while y runs up, so the row index is mirrored.
            Color32* row = pixels.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x0);
            if (uniform && flat.a >= 1.f) {
                std::fill(row + from, row + to + 1, flatOpaque);
            } else if (uniform) {
                for (int64_t k = from; k <= to; ++k) BlendOver(row[k], flat);
            } else {
                // Attributes are affine across the triangle: c + (a - c) l0 + (b - c) l1, stepped per pixel.
                const float l0 = static_cast<float>(edges[0].atRow + edges[0].stepX * from) * invArea;
                const float l1 = static_cast<float>(edges[1].atRow + edges[1].stepX * from) * invArea;
                // Each span restarts from the integer edge values, so rounding errors of the float
                // steps build up along one row at most and do not carry over to the next.
                Rgba colour{c.r + (a.r - c.r) * l0 + (b.r - c.r) * l1, c.g + (a.g - c.g) * l0 + (b.g - c.g) * l1,
                            c.b + (a.b - c.b) * l0 + (b.b - c.b) * l1, c.a + (a.a - c.a) * l0 + (b.a - c.a) * l1};
                float u = c.u + (a.u - c.u) * l0 + (b.u - c.u) * l1, v = c.v + (a.v - c.v) * l0 + (b.v - c.v) * l1;
                for (int64_t k = from; k <= to; ++k) {
                    Rgba src = colour;
                    if (textured) {
                        const Rgba t = Sample(*texture, u, v);
                        src = {src.r * t.r, src.g * t.g, src.b * t.b, src.a * t.a};
                    }
                    BlendOver(row[k], src);
                    colour = {colour.r + step.r, colour.g + step.g, colour.b + step.b, colour.a + step.a};
                    u += stepU;
                    v += stepV;
                }
            }
        }
        // Runs for rows without a span too, because the edge values must stay in step with y.
        for (Edge& e : edges) e.atRow += e.stepY;
    }
}

}  // namespace zorvan::engine
