#pragma once
// Pointer-event callbacks on UI objects, by the event system's numbering (2 pointer down,
// 4 pointer click, ...): at most one entry per type through OnEvent, cancelling, and a
// double-click listener on real time.
#include <functional>

#include "engine/core/Node.h"
#include "engine/ui/EventTrigger.h"

namespace zorvan::UtilsExtend {

using PointerCallback = std::function<void(engine::PointerEventData&)>;

// Gives obj an event trigger if it has none; the entry of type tp then has callBack as its
// only listener (the first entry of that type is replaced, else one is appended). A type
// outside the numbering is refused with an error in the log.
void OnEvent(engine::Node* obj, int tp, PointerCallback callBack);
// Removes the first entry of type tp; nothing without an event trigger.
engine::Node* EventCancel(engine::Node* obj, int tp);
// Removes every entry.
engine::Node* EventCancel(engine::Node* obj);
// A click within 2 x clickGap seconds (real time) of the remembered click calls action; a
// slower one becomes the remembered click. No click is remembered at first, so the first
// click after start-up never counts as a second one.
void ListenDoubleClick(engine::Node* node, std::function<void()> action, float clickGap);

}  // namespace zorvan::UtilsExtend
