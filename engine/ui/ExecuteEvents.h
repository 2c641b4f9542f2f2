#pragma once
// Delivers one event to the handlers on an object. Only components that are active and
// enabled take events. A handler may destroy objects or components while it runs; those not
// yet called are skipped once gone.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

namespace zorvan::engine::ExecuteEvents {

template <typename T>
using EventFunction = void (*)(T& handler, PointerEventData& eventData);

inline void PointerEnterHandler(IPointerEnterHandler& h, PointerEventData& d) { h.OnPointerEnter(d); }
inline void PointerExitHandler(IPointerExitHandler& h, PointerEventData& d) { h.OnPointerExit(d); }
inline void PointerDownHandler(IPointerDownHandler& h, PointerEventData& d) { h.OnPointerDown(d); }
inline void PointerUpHandler(IPointerUpHandler& h, PointerEventData& d) { h.OnPointerUp(d); }
inline void PointerClickHandler(IPointerClickHandler& h, PointerEventData& d) { h.OnPointerClick(d); }
inline void InitializePotentialDragHandler(IInitializePotentialDragHandler& h, PointerEventData& d) {
    h.OnInitializePotentialDrag(d);
}
inline void BeginDragHandler(IBeginDragHandler& h, PointerEventData& d) { h.OnBeginDrag(d); }
inline void DragHandler(IDragHandler& h, PointerEventData& d) { h.OnDrag(d); }
inline void EndDragHandler(IEndDragHandler& h, PointerEventData& d) { h.OnEndDrag(d); }
inline void DropHandler(IDropHandler& h, PointerEventData& d) { h.OnDrop(d); }

namespace detail {
// The live components of a node, by id, so that removal during delivery is noticed. Each
// nesting level of deliveries (a handler raising another event) keeps a list of its own,
// reused from one event to the next.
class ComponentList {
public:
    explicit ComponentList(const Node& node);
    ~ComponentList();
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    const std::vector<ObjectId>& Ids() const { return *ids; }

private:
    std::vector<ObjectId>* ids;
};
}  // namespace detail

template <typename T>
bool CanHandle(const Node* node) {
    if (!node) return false;
    for (int i = 0; i < node->ComponentCount(); ++i) {
        Component* c = node->GetComponentAt(i);
        if (c->IsActiveAndEnabled() && dynamic_cast<T*>(c)) return true;
    }
    return false;
}

// Runs `function` on every handler of type T on the object; true when there was one.
template <typename T>
bool Execute(Node* node, PointerEventData& eventData, EventFunction<T> function) {
    if (!node || !CanHandle<T>(node)) return false;
    const detail::ComponentList components(*node);
    for (ObjectId id : components.Ids()) {
        auto* c = dynamic_cast<Component*>(Object::Find(id));
        if (!c || !c->IsActiveAndEnabled()) continue;
        if (T* h = dynamic_cast<T*>(c)) function(*h, eventData);
    }
    return true;
}

// The object itself or its nearest ancestor with a handler of type T, or null.
template <typename T>
Node* GetEventHandler(Node* node) {
    for (Node* n = node; n; n = n->Parent())
        if (CanHandle<T>(n)) return n;
    return nullptr;
}

// Walks the object and its parents, runs the first handler found there and returns its object.
template <typename T>
Node* ExecuteHierarchy(Node* node, PointerEventData& eventData, EventFunction<T> function) {
    Node* target = GetEventHandler<T>(node);
    if (target) Execute<T>(target, eventData, function);
    return target;
}

}  // namespace zorvan::engine::ExecuteEvents
