#pragma once
// The pointer against the UI and the scene: hit tests, positions between world, screen and a
// UI parent's local space, and passing an event on to the objects under the topmost one.
// Main thread only; the raycast results and the event chain are shared scratch state.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::UtilsExtend {

inline constexpr float FloatMin = 1e-07f;

std::vector<engine::RaycastResult>& rayCastResults();
// The objects PassEventTrough skips: the children of the object under the pointer.
std::unordered_map<const engine::Node*, bool>& eventChain();
// The running platform's identifier, read once.
int platForm();

// False without a current event system; else whether any UI object is at screen (x, y).
bool IsPointOverUI(float x, float y);
bool IsPointOverUI(float x, float y, float z);
engine::Node* GetClickObj();
// The pointer (first touch, else the mouse) in parent's local space; with worldCamera the
// screen point becomes a world point through the main camera first.
engine::Vector2 CurClickPosition(engine::RectTransform* parent, bool worldCamera);
engine::Vector2 CurClickPosition(engine::Node* parent, bool worldCamera);
// obj's world position, seen by the main camera, in parentOfChild's local space.
engine::Vector2 ObjPositonToUILocalPosition(engine::Node* obj, engine::RectTransform* parentOfChild);
// obj's world position taken to the screen and back by the main camera.
engine::Vector3 ObjPositonToUILocalPosition(engine::Node* obj);
// The main camera's viewport point of the position lies strictly inside 0..1.
bool CheckIsInCarmera(engine::Node* transform);
// The screen points of the two are no further apart than half their summed sizes.
bool CheckInRange(engine::RectTransform* self, engine::RectTransform* other);
// Casts from the main camera through the pointer; on a collider tagged `tag`, moves
// transform to the hit point raised by 0.1.
void ObjCastRayPosition(engine::Node* transform, std::string_view tag);

void GetEventChain(const engine::Node* root);

namespace detail {
// Fills rayCastResults with what lies under the event's pointer.
void RaycastForPass(const engine::PointerEventData& data);
}  // namespace detail

// Delivers the event to the first object below the one under the pointer (and its own
// children) that handles it, up its parents; true when one did.
template <typename T>
bool PassEventTrough(engine::PointerEventData& data, engine::ExecuteEvents::EventFunction<T> function) {
    detail::RaycastForPass(data);
    const engine::Node* over = data.pointerCurrentRaycast.gameObject.Get();
    GetEventChain(over);
    // By index: a handler passing another event on refills the shared list.
    const auto& results = rayCastResults();
    for (size_t i = 0; i < results.size(); ++i) {
        engine::Node* target = results[i].gameObject.Get();
        if (!target || target == over || eventChain().contains(target)) continue;
        if (engine::ExecuteEvents::ExecuteHierarchy<T>(target, data, function)) return true;
    }
    return false;
}

}  // namespace zorvan::UtilsExtend
