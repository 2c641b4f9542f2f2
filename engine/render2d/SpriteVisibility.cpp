/*
 * Keeps a list of enabled sprite renderers and, in a pass after the frame's updates, compares what
 * the main camera sees with each renderer's stored flag. Only a change is announced, to all
 * components on the node. Callbacks may enable or disable renderers during a pass, so the list is
 * never shortened by Untrack while Test walks it.
 */
#include "engine/render2d/SpriteVisibility.h"

#include <algorithm>
#include <vector>

#include "engine/core/FrameHooks.h"
#include "engine/core/Node.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/SpriteRenderer.h"

namespace zorvan::engine {

struct SpriteVisibilityAccess {
    static bool& Visible(SpriteRenderer& r) { return r.visible; }
};

namespace SpriteVisibility {
namespace {

struct State {
    // Untracking during a pass leaves a hole, compacted after the pass.
    std::vector<SpriteRenderer*> renderers;
    // True while Test walks the list; it makes Untrack leave holes and stops a nested Test.
    bool testing = false;
    FrameHooks::Token hook = 0, shutdown = 0;
};

State& state() {
    static State s;
    return s;
}

void EnsureHooks() {
    State& s = state();
    // The token doubles as the registered flag, so many Track calls add the hooks once.
    if (s.hook) return;
    s.hook = FrameHooks::Add(FrameHooks::Phase::AfterUpdates, &Test);
    s.shutdown = FrameHooks::Add(FrameHooks::Phase::Shutdown, [] {
        State& st = state();
        // With the tokens zeroed, the next Track registers both hooks afresh.
        st.hook = st.shutdown = 0;
        st.renderers.clear();
    });
}

void Notify(SpriteRenderer& renderer, bool visible) {
    Node* node = renderer.GetNode();
    // Set before the callbacks, so they read the new state. If a callback for becoming invisible
    // disables the renderer, Untrack finds the flag already false and does not announce it twice.
    SpriteVisibilityAccess::Visible(renderer) = visible;
    // The count is read again on each step because a callback may change the node's components.
    for (int i = 0; i < node->ComponentCount(); ++i) {
        Component* c = node->GetComponentAt(i);
        if (visible)
            c->OnBecameVisible();
        else
            c->OnBecameInvisible();
    }
}

// worldToCamera: the camera node's world-to-local matrix, computed once per pass.
bool Seen(const SpriteRenderer& r, const Camera& camera, const Matrix4x4& worldToCamera) {
    if (!r.GetSprite()) return false;
    Vector2 lo = r.LocalMin(), hi = r.LocalMax();
    // Joins both transforms once, so each corner needs a single matrix multiplication.
    const Matrix4x4 toCamera = worldToCamera * r.GetNode()->LocalToWorldMatrix();
    Vector3 corners[4] = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}};
    float minX = Mathf::Infinity, minY = Mathf::Infinity, minZ = Mathf::Infinity;
    float maxX = -Mathf::Infinity, maxY = -Mathf::Infinity, maxZ = -Mathf::Infinity;
    for (Vector3 corner : corners) {
        Vector3 v = camera.CameraSpaceToViewportPoint(toCamera.MultiplyPoint3x4(corner));
        // The corners' bounds are tested, not the corners themselves: a sprite spanning x from
        // -0.2 to 1.3 covers the view with no corner inside it. A rotated sprite may therefore
        // count as seen when only its bounds overlap.
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
    }
    // NaN corners (a degenerate transform) fail every comparison: not seen.
    return maxX >= 0 && minX <= 1 && maxY >= 0 && minY <= 1 && maxZ >= camera.NearClipPlane() &&
           minZ <= camera.FarClipPlane();
}

}  // namespace

void Track(SpriteRenderer& renderer) {
    EnsureHooks();
    state().renderers.push_back(&renderer);
}

void Untrack(SpriteRenderer& renderer) {
    State& s = state();
    auto it = std::find(s.renderers.begin(), s.renderers.end(), &renderer);
    if (it == s.renderers.end()) return;
    // Erasing here would shift later entries under the index in Test and make it skip one.
    if (s.testing)
        *it = nullptr;
    else
        s.renderers.erase(it);
    // Comes after the removal, so the callbacks run with the renderer no longer tracked.
    if (renderer.IsVisible()) Notify(renderer, false);
}

void Test() {
    State& s = state();
    if (s.testing) return;
    s.testing = true;
    const Camera* camera = Camera::Main();
    const Matrix4x4 worldToCamera = camera ? camera->GetNode()->WorldToLocalMatrix() : Matrix4x4::Identity();
    // Renderers tracked by a notification wait for the next pass.
    size_t count = s.renderers.size();
    try {
        for (size_t i = 0; i < count; ++i) {
            SpriteRenderer* r = s.renderers[i];
            if (!r) continue;
            // Without a main camera this is false, so renderers still marked visible are told they
            // are not.
            bool seen = camera && Seen(*r, *camera, worldToCamera);
            if (seen != r->IsVisible()) Notify(*r, seen);
        }
    } catch (...) {
        // A callback may throw; without this cleanup testing would stay true and every later pass
        // would return at once.
        std::erase(s.renderers, nullptr);
        s.testing = false;
        throw;
    }
    std::erase(s.renderers, nullptr);
    s.testing = false;
}

}  // namespace SpriteVisibility
}  // namespace zorvan::engine
