#pragma once
// Turns this frame's touches (or, without touches, the mouse's left button) into pointer
// events on the topmost UI object under each pointer:
//   press:   (touch) enter, down on the nearest down handler up the hierarchy; the press goes
//            to that object, or to the nearest click handler when none takes the down
//   move:    begin drag once past the drag threshold, then drag on every move; a drag taken
//            by another object than the press cancels the press (up, no click)
//   release: up, click when the press is still eligible and released over the same handler
//            (also after a drag that the pressed object took itself), drop on the object
//            under the pointer, end drag, (touch) exit
// The mouse gets enter and exit as it moves. Objects destroyed in the middle of a gesture
// simply get nothing more.
#include <memory>
#include <vector>

#include "engine/ui/PointerEventData.h"

namespace zorvan::engine {

class EventSystem;
struct Touch;

class PointerInputModule {
public:
    static constexpr double DoubleClickSeconds = 0.3;

    void Process(EventSystem& eventSystem);
    // Forgets every pointer (and sends exits to what they hover).
    void Clear();

private:
    struct Pointer {
        PointerEventData data;
        std::vector<Ref<Node>> hovered;
        Ref<Node> lastPress;
        bool down = false;
        bool live = false;
    };
    Pointer& PointerFor(int id);
    void Update(EventSystem& es, Pointer& p, Vector2 position, bool pressed, bool released, bool touch);
    void Press(EventSystem& es, Pointer& p, Node* over, bool touch);
    void Release(Pointer& p, Node* over, bool touch);
    void Drag(EventSystem& es, Pointer& p);
    void EnterExit(Pointer& p, Node* newEnter);

    std::vector<std::unique_ptr<Pointer>> pointers;
    std::vector<RaycastResult> hits;
};

}  // namespace zorvan::engine
