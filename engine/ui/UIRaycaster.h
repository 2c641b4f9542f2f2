#pragma once
// Every UI graphic under a screen point, topmost first. A graphic is hit when it is active
// and enabled, a raycast target, not culled, not under a canvas group that stops raycasts,
// and its rectangle holds the point (on an overlay canvas the screen point is the world
// point; on a camera canvas the point is the ray through that camera's pixel). Order:
// overlay canvases above camera and world ones, then higher canvas sort order, then (same
// order) the canvas enabled later, then later in the canvas's draw order (children over
// parents, later siblings over earlier), then nearer to the camera.
#include <vector>

#include "engine/ui/PointerEventData.h"

namespace zorvan::engine::UIRaycaster {

// Replaces the contents of results; reuses its storage.
void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results);

}  // namespace zorvan::engine::UIRaycaster
