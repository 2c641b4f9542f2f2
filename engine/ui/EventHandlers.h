#pragma once
// Interfaces a component implements to receive pointer events from the event system. A
// component may implement any number of them; the event system finds them on the objects it
// hits (see ExecuteEvents).
#include "engine/ui/PointerEventData.h"

namespace zorvan::engine {

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

#define ZORVAN_POINTER_HANDLER(Interface, Method)                 \
    class Interface : public virtual IEventSystemHandler {       \
    public:                                                      \
        virtual void Method(PointerEventData& eventData) = 0;    \
    };

ZORVAN_POINTER_HANDLER(IPointerEnterHandler, OnPointerEnter)
ZORVAN_POINTER_HANDLER(IPointerExitHandler, OnPointerExit)
ZORVAN_POINTER_HANDLER(IPointerDownHandler, OnPointerDown)
ZORVAN_POINTER_HANDLER(IPointerUpHandler, OnPointerUp)
ZORVAN_POINTER_HANDLER(IPointerClickHandler, OnPointerClick)
ZORVAN_POINTER_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag)
ZORVAN_POINTER_HANDLER(IBeginDragHandler, OnBeginDrag)
ZORVAN_POINTER_HANDLER(IDragHandler, OnDrag)
ZORVAN_POINTER_HANDLER(IEndDragHandler, OnEndDrag)
ZORVAN_POINTER_HANDLER(IDropHandler, OnDrop)

#undef ZORVAN_POINTER_HANDLER

}  // namespace zorvan::engine
