/*
 * Positions are converted by way of screen space, using the main camera for scene objects and the
 * root canvas's camera for UI rectangles. Functions that need the main camera get it from
 * MainCamera, which logs when there is none, and then return a zero or false result or do nothing.
 * Event passing rests on two shared containers: PassEventTrough has RaycastForPass fill the hit
 * list, then GetEventChain rebuild the skip set, and reads both while delivering.
 */
#include "src/utils/UtilsExtendPointer.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/Physics.h"
#include "engine/runtime/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIRaycaster.h"
#include "src/utils/UtilsExtendCollections.h"

namespace zorvan::UtilsExtend {

using namespace engine;

namespace {

// who names the calling function in the warning. Several callers fetch the camera before testing
// their own arguments, so the warning can appear even for a null node.
Camera* MainCamera(const char* who) {
    Camera* camera = Camera::Main();
    if (!camera) Log::Warning(std::string("UtilsExtend.") + who + ": there is no main camera");
    return camera;
}

Vector2 PointerPosition() {
    if (Input::TouchCount() > 0) return Input::GetTouch(0).position;
    const Vector3 m = Input::MousePosition();
    return {m.x, m.y};
}

// A null result is not treated as an error: CheckInRange then takes the node's position as a
// screen point unchanged, and ObjPositonToUILocalPosition passes the null on.
Camera* CanvasCameraOf(const engine::RectTransform& rect) {
    const Node* node = rect.GetNode();
    const Canvas* canvas = node ? node->GetComponentInParent<Canvas>() : nullptr;
    return canvas ? canvas->RootCanvas()->EventCamera() : nullptr;
}

}  // namespace

// Callers get a reference to the same vector, so a refill is visible to whoever is still iterating
// it.
std::vector<RaycastResult>& rayCastResults() {
    static std::vector<RaycastResult> results;
    return results;
}

std::unordered_map<const Node*, bool>& eventChain() {
    static std::unordered_map<const Node*, bool> chain;
    return chain;
}

int platForm() {
    static const int platform = static_cast<int>(Application::Platform());
    return platform;
}

bool IsPointOverUI(float x, float y) {
    if (!EventSystem::Current()) return false;
    // A pooled list is used instead of rayCastResults, so a hit test made inside an event handler
    // leaves the results PassEventTrough is walking untouched.
    std::vector<RaycastResult> hits = ListPool<RaycastResult>::Get();
    UIRaycaster::RaycastAll({x, y}, hits);
    // Must be read before the list is moved back into the pool.
    const bool over = !hits.empty();
    ListPool<RaycastResult>::Release(std::move(hits));
    return over;
}

// z plays no part in the test; the overload accepts a position given with three components.
bool IsPointOverUI(float x, float y, float z) {
    (void)z;
    return IsPointOverUI(x, y);
}

Node* GetClickObj() {
    EventSystem* es = EventSystem::Current();
    return es ? es->CurrentSelectedGameObject() : nullptr;
}

Vector2 CurClickPosition(Node* parent, bool worldCamera) {
    const Vector2 screen = PointerPosition();
    Vector3 world{screen.x, screen.y, 0};
    if (worldCamera) {
        Camera* camera = MainCamera("CurClickPosition");
        if (!camera) return {};
        world = camera->ScreenToWorldPoint(world);
    }
    // Without a parent the result stays in the space reached so far: world units with worldCamera,
    // screen pixels without.
    if (!parent) return {world.x, world.y};
    const Vector3 local = parent->InverseTransformPoint(world);
    return {local.x, local.y};
}

Vector2 CurClickPosition(engine::RectTransform* parent, bool worldCamera) {
    return CurClickPosition(parent ? parent->GetNode() : nullptr, worldCamera);
}

Vector2 ObjPositonToUILocalPosition(Node* obj, engine::RectTransform* parentOfChild) {
    Camera* camera = MainCamera("ObjPositonToUILocalPosition");
    if (!obj || !parentOfChild || !camera) return {};
    const Vector3 screen = camera->WorldToScreenPoint(obj->Position());
    Vector2 local;
    // Two cameras take part: the main camera projected the object to the screen, and the canvas's
    // own camera maps that point into the rectangle.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*parentOfChild, {screen.x, screen.y},
                                                             CanvasCameraOf(*parentOfChild), local);
    return local;
}

Vector3 ObjPositonToUILocalPosition(Node* obj) {
    Camera* camera = MainCamera("ObjPositonToUILocalPosition");
    if (!obj || !camera) return {};
    return camera->ScreenToWorldPoint(camera->WorldToScreenPoint(obj->Position()));
}

bool CheckIsInCarmera(Node* transform) {
    Camera* camera = MainCamera("CheckIsInCarmera");
    if (!transform || !camera) return false;
    const Vector3 v = camera->WorldToViewportPoint(transform->Position());
    return v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
}

// This is a distance test against the diagonal of the half sums, not a rectangle overlap: sizes
// 100x60 and 60x60 give reach (80, 60), so anything up to 100 apart counts, in whatever direction.
// The sizes are the raw SizeDelta values, without scale.
bool CheckInRange(engine::RectTransform* self, engine::RectTransform* other) {
    if (!self || !other || !self->GetNode() || !other->GetNode()) return false;
    auto screen = [](const engine::RectTransform& r) {
        const Vector3 p = r.GetNode()->Position();
        const Camera* camera = CanvasCameraOf(r);
        return camera ? camera->WorldToScreenPoint(p) : p;
    };
    const float distance = Vector3::Distance(screen(*self), screen(*other));
    const Vector2 a = self->SizeDelta(), b = other->SizeDelta();
    const Vector2 reach{(a.x + b.x) / 2, (a.y + b.y) / 2};
    return distance <= reach.Magnitude();
}

void ObjCastRayPosition(Node* transform, std::string_view tag) {
    Camera* camera = MainCamera("ObjCastRayPosition");
    if (!transform || !camera) return;
    const int platform = platForm();
    const bool desktop = platform == 2 || platform == 7;
    // GetTouch(0) below needs an existing touch, so platforms other than 2 and 7 leave here when
    // there is none; those two read the mouse instead.
    if (!desktop && Input::TouchCount() == 0) return;
    const Vector3 mouse = Input::MousePosition();
    const Vector2 at = desktop ? Vector2{mouse.x, mouse.y} : Input::GetTouch(0).position;
    RaycastHit hit;
    // hit is read only after Raycast reports success, so the order of the two conditions matters.
    if (Physics::Raycast(camera->ScreenPointToRay(at), hit) && hit.collider->GetNode()->CompareTag(tag))
        transform->SetPosition(hit.point + Vector3{0, 0.1f, 0});
}

void GetEventChain(const Node* root) {
    auto& chain = eventChain();
    // Cleared even for a null root, so children from an earlier event are not skipped in this one.
    chain.clear();
    if (!root) return;
    // Only direct children are entered, and the stored true is not consulted: PassEventTrough asks
    // just whether the key exists.
    for (int i = 0; i < root->ChildCount(); ++i) chain[root->Child(i)] = true;
}

// Kept out of the header so that the template there does not need the raycaster's include.
void detail::RaycastForPass(const PointerEventData& data) { UIRaycaster::RaycastAll(data.position, rayCastResults()); }

}  // namespace zorvan::UtilsExtend
