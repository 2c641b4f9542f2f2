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

Rgba Texel(const uint8_t* data, int width, TextureFormat format, int x, int y) {
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    if (format == TextureFormat::Alpha8) return {1.f, 1.f, 1.f, data[i] * Inv255};
    const uint8_t* p = data + i * 4;
    return {p[0] * Inv255, p[1] * Inv255, p[2] * Inv255, p[3] * Inv255};
}

// Bilinear, clamped at the edges; uv (0, 0) is the texture's lower-left corner.
Rgba Sample(const Texture2D& texture, float u, float v) {
    const int w = texture.Width(), h = texture.Height();
    const float x = std::clamp(u * static_cast<float>(w) - 0.5f, -1.f, static_cast<float>(w));
    const float y = std::clamp(v * static_cast<float>(h) - 0.5f, -1.f, static_cast<float>(h));
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float tx = x - fx0, ty = y - fy0;
    const int x0 = std::clamp(static_cast<int>(fx0), 0, w - 1), x1 = std::clamp(static_cast<int>(fx0) + 1, 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(fy0), 0, h - 1), y1 = std::clamp(static_cast<int>(fy0) + 1, 0, h - 1);
    const uint8_t* data = texture.Data().data();
    const TextureFormat f = texture.Format();
    const Rgba a = Texel(data, w, f, x0, y0), b = Texel(data, w, f, x1, y0);
    const Rgba c = Texel(data, w, f, x0, y1), d = Texel(data, w, f, x1, y1);
    auto mix = [&](float pa, float pb, float pc, float pd) {
        return (pa + (pb - pa) * tx) + ((pc + (pd - pc) * tx) - (pa + (pb - pa) * tx)) * ty;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Straight-alpha "over".
void BlendOver(Color32& dst, Rgba src) {
    if (src.a >= 1.f) {
        dst = {ToByte(src.r), ToByte(src.g), ToByte(src.b), 255};
        return;
    }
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
    for (Canvas* canvas : canvases) DrawCanvas(*canvas);
}

void UiRaster::CollectRootCanvases(Node& node) {
    if (!node.ActiveSelf()) return;
    if (auto* canvas = node.GetComponent<Canvas>(); canvas && canvas->Enabled() && canvas->IsRootCanvas()) {
        canvases.push_back(canvas);
        return;
    }
    for (int i = 0; i < node.ChildCount(); ++i) CollectRootCanvases(*node.Child(i));
}

void UiRaster::DrawCanvas(const Canvas& canvas) {
    const Node* node = canvas.GetNode();
    if (!node || !node->ActiveInHierarchy() || !canvas.Enabled()) return;
    // The groups above a nested canvas count too.
    const float above = node->Parent() ? CanvasGroup::EffectiveAlpha(*node->Parent()) : 1.f;
    DrawNode(*node, above);
}

void UiRaster::DrawNode(const Node& node, float parentGroupAlpha) {
    if (!node.ActiveSelf()) return;
    bool ignoresParents = false;
    const float own = NodeGroupAlpha(node, ignoresParents);
    const float groupAlpha = own * (ignoresParents ? 1.f : parentGroupAlpha);
    for (int i = 0; i < node.ComponentCount(); ++i)
        if (auto* graphic = dynamic_cast<const Graphic*>(node.GetComponentAt(i)))
            DrawGraphic(*graphic, groupAlpha);
    for (int i = 0; i < node.ChildCount(); ++i) DrawNode(*node.Child(i), groupAlpha);
}

void UiRaster::DrawGraphic(const Graphic& graphic, float groupAlpha) {
    if (!graphic.IsActiveAndEnabled()) return;
    const CanvasRenderer& renderer = graphic.GetCanvasRenderer();
    const auto& vertices = renderer.Vertices();
    const auto& indices = renderer.Indices();
    const float alpha = renderer.GetAlpha() * groupAlpha;
    if (renderer.Cull() || indices.empty() || alpha <= 0.f) return;
    ++stats.graphics;

    const Matrix4x4 toWorld = graphic.GetNode()->LocalToWorldMatrix();
    const float height = static_cast<float>(picture.Height());
    screenVertices.resize(vertices.size());
    vertexValid.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const UIVertex& in = vertices[i];
        const Vector3 p = toWorld.MultiplyPoint3x4(in.position);
        const bool ok = std::fabs(p.x) <= MaxCoordinate && std::fabs(p.y) <= MaxCoordinate + height &&
                        std::isfinite(in.uv0.x) && std::isfinite(in.uv0.y);
        vertexValid[i] = ok;
        if (!ok) continue;
        Vertex& out = screenVertices[i];
        out.x = std::llround(static_cast<double>(p.x) * One);
        out.y = std::llround(static_cast<double>(p.y) * One);
        out.r = in.color.r * Inv255;
        out.g = in.color.g * Inv255;
        out.b = in.color.b * Inv255;
        out.a = in.color.a * Inv255 * alpha;
        out.u = in.uv0.x;
        out.v = in.uv0.y;
    }
    const Texture2D* texture = renderer.GetTexture();
    const size_t count = vertices.size();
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
    int64_t area = (b0.x - a.x) * (c0.y - a.y) - (b0.y - a.y) * (c0.x - a.x);
    if (area == 0) return;
    ++stats.triangles;
    // Counter-clockwise (y up) from here on.
    const Vertex& b = area > 0 ? b0 : c0;
    const Vertex& c = area > 0 ? c0 : b0;
    area = std::abs(area);

    // Pixels whose centres (i + 1/2, in fixed point i * One + Half) lie in the bounding box.
    const int width = picture.Width(), height = picture.Height();
    auto firstCentre = [](int64_t lo) { return static_cast<int64_t>(std::ceil(static_cast<double>(lo - Half) / One)); };
    auto lastCentre = [](int64_t hi) { return static_cast<int64_t>(std::floor(static_cast<double>(hi - Half) / One)); };
    const int64_t x0 = std::max<int64_t>(0, firstCentre(std::min({a.x, b.x, c.x})));
    const int64_t x1 = std::min<int64_t>(width - 1, lastCentre(std::max({a.x, b.x, c.x})));
    const int64_t y0 = std::max<int64_t>(0, firstCentre(std::min({a.y, b.y, c.y})));
    const int64_t y1 = std::min<int64_t>(height - 1, lastCentre(std::max({a.y, b.y, c.y})));
    if (x0 > x1 || y0 > y1) return;

    // Edge functions, each positive inside and zero on its edge, stepped per pixel. A tie
    // counts only where the edge owns it: the bias turns "> 0 or owned tie" into ">= 0".
    struct Edge {
        int64_t stepX, stepY, atRow;
        int64_t bias;
    };
    auto edge = [&](const Vertex& p, const Vertex& q) {
        const int64_t dx = q.x - p.x, dy = q.y - p.y;
        const int64_t px = x0 * One + Half, py = y0 * One + Half;
        return Edge{-dy * One, dx * One, dx * (py - p.y) - dy * (px - p.x), OwnsTies(dx, dy) ? 0 : -1};
    };
    Edge e0 = edge(b, c), e1 = edge(c, a), e2 = edge(a, b);  // weights of a, b, c
    const float invArea = 1.f / static_cast<float>(area);
    const bool textured = texture != nullptr;
    const bool uniform = !textured && a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b &&
                         a.b == c.b && a.a == b.a && a.a == c.a;
    const Rgba flat{a.r, a.g, a.b, a.a};
    std::span<Color32> pixels = picture.MutablePixels();

    for (int64_t y = y0; y <= y1; ++y) {
        int64_t w0 = e0.atRow, w1 = e1.atRow, w2 = e2.atRow;
        Color32* row = pixels.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        for (int64_t x = x0; x <= x1; ++x, w0 += e0.stepX, w1 += e1.stepX, w2 += e2.stepX) {
            if (w0 + e0.bias < 0 || w1 + e1.bias < 0 || w2 + e2.bias < 0) continue;
            Rgba src = flat;
            if (!uniform) {
                const float l0 = static_cast<float>(w0) * invArea, l1 = static_cast<float>(w1) * invArea,
                            l2 = 1.f - l0 - l1;
                src = {a.r * l0 + b.r * l1 + c.r * l2, a.g * l0 + b.g * l1 + c.g * l2, a.b * l0 + b.b * l1 + c.b * l2,
                       a.a * l0 + b.a * l1 + c.a * l2};
                if (textured) {
                    const Rgba t = Sample(*texture, a.u * l0 + b.u * l1 + c.u * l2, a.v * l0 + b.v * l1 + c.v * l2);
                    src = {src.r * t.r, src.g * t.g, src.b * t.b, src.a * t.a};
                }
            }
            if (src.a <= 0.f) continue;
            BlendOver(row[x], src);
        }
        e0.atRow += e0.stepY;
        e1.atRow += e1.stepY;
        e2.atRow += e2.stepY;
    }
}

}  // namespace zorvan::engine
