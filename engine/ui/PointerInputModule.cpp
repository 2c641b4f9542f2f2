/*
 * Turns touches and the mouse into pointer events on nodes. Process passes each touch, or the
 * mouse when there are none, to Update, which raycasts and then presses, drags or releases on the
 * first hit. Each pointer keeps its PointerEventData between calls, and that state pairs a press
 * with its release, a drag's begin with its end and an enter with its exit. Its node references
 * are weak, so a node destroyed by a handler reads as null at the next lookup.
 */
#include "engine/ui/PointerInputModule.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace zorvan::engine {

namespace {

// The nearest node that is an ancestor of (or equal to) both, or null.
Node* CommonRoot(Node* a, Node* b) {
    // The walk goes upwards, so the first match is the nearest. If either node is null the result
    // is null, and EnterExit then goes all the way to the top of the tree.
    for (Node* x = a; x; x = x->Parent())
        if (b && b->IsChildOf(x)) return x;
    return nullptr;
}

}  // namespace

PointerInputModule::Pointer& PointerInputModule::PointerFor(int id) {
    for (auto& p : pointers)
        if (p->data.pointerId == id) return *p;
    // Each Pointer has its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    auto& p = pointers.emplace_back(std::make_unique<Pointer>());
    p->data.pointerId = id;
    return *p;
}

void PointerInputModule::Process(EventSystem& es) {
    for (auto& p : pointers) p->live = false;
    const int touches = Input::TouchCount();
    for (int i = 0; i < touches; ++i) {
        const Touch t = Input::GetTouch(i);
        Pointer& p = PointerFor(t.fingerId);
        p.live = true;
        const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A finger first seen in the middle of a gesture counts as pressed, so a missed Began does
        // not lose it; one first seen at its end does not.
        Update(es, p, t.position, t.phase == TouchPhase::Began || (!p.down && !released), released, true);
    }
    // While touches are reported the mouse is not updated, and a button held at that time is
    // released by the loop below.
    if (touches == 0 && Input::MousePresent()) {
        Pointer& p = PointerFor(PointerEventData::MousePointerId);
        p.live = true;
        const Vector3 m = Input::MousePosition();
        Update(es, p, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
    }
    // A finger that vanished without an end is released where it was last seen.
    for (auto& p : pointers)
        if (!p->live && p->down) Release(*p, p->data.pointerCurrentRaycast.gameObject.Get(), true);
}

void PointerInputModule::Update(EventSystem& es, Pointer& p, Vector2 position, bool pressed, bool released,
                                bool touch) {
    PointerEventData& d = p.data;
    // At a press the stored position belongs to an earlier gesture, so the difference would be a
    // false jump.
    d.delta = pressed ? Vector2{} : position - d.position;
    d.position = position;
    d.used = false;
    es.RaycastAll(d, hits);
    d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    Node* over = d.pointerCurrentRaycast.gameObject.Get();
    // Press comes before release, so a button that goes down and up within one update still gives
    // a whole click.
    if (pressed && !p.down) Press(es, p, over, touch);
    // The mouse hovers without a button; a finger enters in Press and leaves in Release.
    if (!touch) EnterExit(p, over);
    if (p.down && !released) Drag(es, p);
    if (released && p.down) Release(p, over, touch);
}

void PointerInputModule::Press(EventSystem& es, Pointer& p, Node* over, bool touch) {
    PointerEventData& d = p.data;
    p.down = true;
    d.eligibleForClick = true;
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    if (touch) EnterExit(p, over);
    Node* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, d, ExecuteEvents::PointerDownHandler);
    // A node that handles clicks but not presses still has to be remembered, or Release would have
    // nothing to click.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const double now = Time::UnscaledTime();
    // Compares with the previous press, so it must run before clickTime and lastPress are
    // overwritten. Two quick presses on one node count 1, then 2.
    if (pressed && pressed == p.lastPress.Get() && now - d.clickTime < DoubleClickSeconds) ++d.clickCount;
    else d.clickCount = 1;
    d.clickTime = now;
    p.lastPress = pressed;
    d.pointerPress = pressed;
    d.rawPointerPress = over;
    d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    // Sent before any movement, while useDragThreshold can still be switched off for this gesture.
    if (Node* drag = d.pointerDrag.Get())
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, d, ExecuteEvents::InitializePotentialDragHandler);
    es.SetSelectedGameObject(pressed);
}

void PointerInputModule::Drag(EventSystem& es, Pointer& p) {
    PointerEventData& d = p.data;
    Node* drag = d.pointerDrag.Get();
    if (!drag || d.delta == Vector2{}) return;
    if (!d.dragging) {
        const float threshold = static_cast<float>(es.PixelDragThreshold());
        // Squared lengths save a root: with a threshold of 10, a move of (6, 8) gives 100 against
        // 100 and starts the drag.
        if (d.useDragThreshold && (d.position - d.pressPosition).SqrMagnitude() < threshold * threshold) return;
        ExecuteEvents::Execute<IBeginDragHandler>(drag, d, ExecuteEvents::BeginDragHandler);
        d.dragging = true;
    }
    // When another node takes the drag, the pressed one gets its up event now and no click later,
    // as with a button inside a scrolling list. A node that takes both keeps its press.
    if (d.pointerPress.Get() != d.pointerDrag.Get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.Get(), d, ExecuteEvents::PointerUpHandler);
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    // Looked up again, since the handlers above may have destroyed the node.
    if (Node* still = d.pointerDrag.Get()) ExecuteEvents::Execute<IDragHandler>(still, d, ExecuteEvents::DragHandler);
}

void PointerInputModule::Release(Pointer& p, Node* over, bool touch) {
    PointerEventData& d = p.data;
    p.down = false;
    Node* press = d.pointerPress.Get();
    ExecuteEvents::Execute<IPointerUpHandler>(press, d, ExecuteEvents::PointerUpHandler);
    // A click needs the release to lead to the same handler as the press, and the up handler must
    // not have destroyed it.
    if (press && d.eligibleForClick && press == ExecuteEvents::GetEventHandler<IPointerClickHandler>(over) &&
        d.pointerPress.Alive())
        ExecuteEvents::Execute<IPointerClickHandler>(press, d, ExecuteEvents::PointerClickHandler);
    const bool dragged = d.pointerDrag.Alive() && d.dragging;
    // The drop goes out before the end of the drag, while pointerDrag still tells the drop target
    // what was dragged.
    if (dragged) ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, d, ExecuteEvents::DropHandler);
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    if (dragged) ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.Get(), d, ExecuteEvents::EndDragHandler);
    d.dragging = false;
    d.pointerDrag = nullptr;
    if (touch) EnterExit(p, nullptr);
}

void PointerInputModule::EnterExit(Pointer& p, Node* newEnter) {
    PointerEventData& d = p.data;
    Node* old = d.pointerEnter.Get();
    if (!newEnter || !old) {
        // Everything hovered is left (also what was under a destroyed object).
        for (const auto& h : p.hovered) ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), d, ExecuteEvents::PointerExitHandler);
        p.hovered.clear();
        d.pointerEnter = nullptr;
        if (!newEnter) return;
        old = nullptr;
    }
    // Staying on the same node sends nothing, so this can run on every update.
    if (old == newEnter) return;
    // Shared ancestors stay entered. Moving from a button's label to its icon exits the label and
    // enters the icon, while the button above both hears nothing.
    Node* root = CommonRoot(old, newEnter);
    for (Node* t = old; t && t != root; t = t->Parent()) {
        ExecuteEvents::Execute<IPointerExitHandler>(t, d, ExecuteEvents::PointerExitHandler);
        // Taken off the list so that a later full exit does not tell this node twice.
        std::erase_if(p.hovered, [t](const Ref<Node>& h) { return h.Get() == t; });
    }
    d.pointerEnter = newEnter;
    for (Node* t = newEnter; t && t != root; t = t->Parent()) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t, d, ExecuteEvents::PointerEnterHandler);
        p.hovered.emplace_back(t);
    }
}

void PointerInputModule::Clear() {
    // Hovered nodes get their exit events before the state that lists them is dropped.
    for (auto& p : pointers) EnterExit(*p, nullptr);
    pointers.clear();
}

}  // namespace zorvan::engine
