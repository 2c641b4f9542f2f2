#pragma once
// What the event system tells handlers about one pointer (a finger or the mouse), and what a
// UI raycast found under it. Objects are held weakly: one destroyed mid-gesture reads as null.
#include <cstdint>

#include "engine/core/Node.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Camera.h"
#include "engine/ui/Graphic.h"

namespace zorvan::engine {


// The numbers are part of the interface: game logic passes them as integers.
enum class EventTriggerType : int32_t {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};
inline constexpr int32_t LastEventTriggerType = 16;

struct RaycastResult {
    Ref<Node> gameObject;
    Ref<Graphic> graphic;
    Ref<Camera> camera;     // null for an overlay canvas
    float distance = 0;     // along the ray from the camera; 0 on an overlay canvas
    int depth = 0;          // draw order inside its canvas: higher is drawn later, on top
    int sortingOrder = 0;   // of the root canvas
    int index = 0;          // position in the result list
    Vector2 screenPosition;
    Vector3 worldPosition;
    bool IsValid() const { return gameObject.Alive(); }
};

class PointerEventData {
public:
    // Touches use their finger id; the mouse's left button is -1.
    static constexpr int MousePointerId = -1;

    int pointerId = MousePointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Ref<Node> pointerEnter;      // the object under the pointer, as last entered
    Ref<Node> pointerPress;      // the object that took the press (or will take the click)
    Ref<Node> rawPointerPress;   // the object hit at the press, handler or not
    Ref<Node> pointerDrag;       // the object that takes the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;  // real time of the last press that counted as a click
    bool used = false;

    // The camera of the canvas hit at the press, for turning positions into local points.
    Camera* PressEventCamera() const { return pointerPressRaycast.camera.Get(); }
    Camera* EnterEventCamera() const { return pointerCurrentRaycast.camera.Get(); }
    void Use() { used = true; }
};

}  // namespace zorvan::engine
