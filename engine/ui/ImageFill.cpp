/*
 * Builds the covered part of a rectangle as one quad for the straight methods or a triangle fan
 * for the radial ones. AddFilledGeometry turns method, origin and direction into the quad's edges,
 * or into a pivot, a start angle and a signed sweep for AddSector. Vertices go through Emitter,
 * which derives texture coordinates from the position, so a fill uncovers the picture in place
 * instead of squeezing it. Angles are in degrees, counter-clockwise from the positive x axis, with
 * y up.
 */
#include "engine/ui/ImageFill.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Mathf.h"

namespace zorvan::engine::detail {
namespace {

struct Emitter {
    MeshBuilder& mesh;
    Rect rect, uv;
    Color32 color;

    // Returns the new vertex's index for use in triangles. In a rectangle starting at x 10 with
    // width 100, a point at x 35 gets u 0.25 of the uv range.
    int Add(Vector2 p) {
        float u = rect.width != 0 ? (p.x - rect.x) / rect.width : 0.f;
        float v = rect.height != 0 ? (p.y - rect.y) / rect.height : 0.f;
        mesh.AddVert({p.x, p.y, 0}, color, {uv.x + u * uv.width, uv.y + v * uv.height, 0, 0});
        return mesh.CurrentVertCount() - 1;
    }
};

// Where a ray from a point inside the rectangle leaves it.
Vector2 Exit(Rect r, Vector2 c, float degrees) {
    float rad = degrees * Mathf::Deg2Rad;
    Vector2 d{std::cos(rad), std::sin(rad)};
    // Each side the ray heads towards gives a distance, and the nearest one is where it leaves.
    // Directions within 1e-6 of an axis count as parallel to it, which avoids dividing by the tiny
    // cosine that 90 degrees yields.
    float t = Mathf::Infinity;
    if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (r.xMin() - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (r.yMin() - c.y) / d.y);
    return c + d * std::max(t, 0.f);
}

// Fan of the rectangle's part between the rays at start and start + sign * sweep about c.
void AddSector(Emitter& e, Vector2 c, float start, float sign, float sweep) {
    struct Corner {
        float at;
        Vector2 p;
    };
    std::array<Corner, 4> inside{};
    int count = 0;
    const Rect& r = e.rect;
    for (Vector2 p : {Vector2{r.xMin(), r.yMin()}, Vector2{r.xMin(), r.yMax()}, Vector2{r.xMax(), r.yMax()},
                      Vector2{r.xMax(), r.yMin()}}) {
        Vector2 d = p - c;
        // A pivot on a corner has no direction to that corner, and atan2 would report a misleading
        // 0.
        if (d.SqrMagnitude() < 1e-12f) continue;
        float angle = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        // Degrees from the start ray, measured along the sweep: clockwise from 90, a corner at 45
        // gives 45.
        float at = Mathf::Repeat(sign * (angle - start), 360.f);
        // Corners on either bounding ray are left out, as Exit supplies the vertex there.
        if (!(at > 0.f && at < sweep)) continue;
        // At most four corners: insert in order of angle.
        int j = count++;
        for (; j > 0 && inside[j - 1].at > at; --j) inside[j] = inside[j - 1];
        inside[j] = {at, p};
    }

    // The fan has one triangle more than there are corners inside. A square filled half way by
    // Radial360, clockwise from the bottom, has the two left corners inside and so gets three
    // triangles.
    int centre = e.Add(c);
    int prev = e.Add(Exit(r, c, start));
    for (int i = 0; i < count; ++i) {
        int next = e.Add(inside[i].p);
        e.mesh.AddTriangle(centre, prev, next);
        prev = next;
    }
    int last = e.Add(Exit(r, c, start + sign * sweep));
    e.mesh.AddTriangle(centre, prev, last);
}

}  // namespace

void AddFilledGeometry(MeshBuilder& mesh, Rect rect, Rect uv, Color32 color, Image::FillMethod method, int origin,
                       bool clockwise, float amount) {
    if (amount <= 0.f || rect.width == 0.f || rect.height == 0.f) return;
    Emitter e{mesh, rect, uv, color};
    const float x0 = rect.xMin(), x1 = rect.xMax(), y0 = rect.yMin(), y1 = rect.yMax();

    auto quad = [&](float ax, float ay, float bx, float by) {
        int a = e.Add({ax, ay}), b = e.Add({ax, by}), c = e.Add({bx, by}), d = e.Add({bx, ay});
        mesh.AddTriangle(a, b, c);
        mesh.AddTriangle(c, d, a);
    };
    // Angles grow counter-clockwise, so a clockwise sweep subtracts.
    const float sign = clockwise ? -1.f : 1.f;
    switch (method) {
        case Image::FillMethod::Horizontal: {
            float w = rect.width * amount;
            // Width 200 at amount 0.25 covers the last 50 units when filled from the right.
            if (origin == 1) quad(x1 - w, y0, x1, y1);
            else quad(x0, y0, x0 + w, y1);
            return;
        }
        case Image::FillMethod::Vertical: {
            float h = rect.height * amount;
            if (origin == 1) quad(x0, y1 - h, x1, y1);
            else quad(x0, y0, x1, y0 + h);
            return;
        }
        case Image::FillMethod::Radial90: {
            // Corner, and the edge direction the clockwise sweep starts from.
            static constexpr float startCw[4] = {90.f, 0.f, -90.f, 180.f};
            const Vector2 corner[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
            int o = origin & 3;
            // Both directions cover the same quarter from opposite edges: at the bottom-left
            // corner, clockwise runs from 90 down to 0 and counter-clockwise from 0 up to 90.
            float start = clockwise ? startCw[o] : startCw[o] - 90.f;
            AddSector(e, corner[o], start, sign, 90.f * amount);
            return;
        }
        case Image::FillMethod::Radial180: {
            static constexpr float startCw[4] = {180.f, 90.f, 0.f, -90.f};
            const Vector2 mid[4] = {{(x0 + x1) / 2, y0}, {x0, (y0 + y1) / 2}, {(x0 + x1) / 2, y1}, {x1, (y0 + y1) / 2}};
            int o = origin & 3;
            // From the bottom edge, clockwise runs from 180 to 0 and counter-clockwise from 0 to
            // 180.
            float start = clockwise ? startCw[o] : startCw[o] - 180.f;
            AddSector(e, mid[o], start, sign, 180.f * amount);
            return;
        }
        case Image::FillMethod::Radial360: {
            static constexpr float start[4] = {-90.f, 0.f, 90.f, 180.f};
            // A full turn has no far edge, so both directions share one start angle.
            AddSector(e, rect.center(), start[origin & 3], sign, 360.f * amount);
            return;
        }
    }
}

}  // namespace zorvan::engine::detail
