#pragma once
// Receives every pointer event on its object and runs the callbacks of the entries of that
// event type, entries in list order, each entry's listeners in the order they were added.
// Entries may be added or removed from inside a callback; the change shows from the next
// event on.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/EventHandlers.h"

namespace zorvan::engine {

class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IInitializePotentialDragHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IDropHandler {
public:
    class TriggerEvent {
    public:
        using Listener = std::function<void(PointerEventData&)>;
        void AddListener(Listener listener) { event.Add(std::move(listener)); }
        void RemoveAllListeners() { event.Clear(); }
        size_t ListenerCount() const { return event.Count(); }
        void Invoke(PointerEventData& data) { event.Invoke(data); }

    private:
        Event<PointerEventData&> event;
    };

    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        // Shared so that a callback removing its own entry does not destroy the running list.
        std::shared_ptr<TriggerEvent> callback = std::make_shared<TriggerEvent>();
    };

    EventTrigger() = default;
    // A copy keeps no entries: callbacks belong to whoever registered them.
    EventTrigger(const EventTrigger& other) : Component(other) {}

    std::vector<Entry>& Triggers() { return triggers; }
    const std::vector<Entry>& Triggers() const { return triggers; }

    void OnPointerEnter(PointerEventData& d) override { Run(EventTriggerType::PointerEnter, d); }
    void OnPointerExit(PointerEventData& d) override { Run(EventTriggerType::PointerExit, d); }
    void OnPointerDown(PointerEventData& d) override { Run(EventTriggerType::PointerDown, d); }
    void OnPointerUp(PointerEventData& d) override { Run(EventTriggerType::PointerUp, d); }
    void OnPointerClick(PointerEventData& d) override { Run(EventTriggerType::PointerClick, d); }
    void OnInitializePotentialDrag(PointerEventData& d) override { Run(EventTriggerType::InitializePotentialDrag, d); }
    void OnBeginDrag(PointerEventData& d) override { Run(EventTriggerType::BeginDrag, d); }
    void OnDrag(PointerEventData& d) override { Run(EventTriggerType::Drag, d); }
    void OnEndDrag(PointerEventData& d) override { Run(EventTriggerType::EndDrag, d); }
    void OnDrop(PointerEventData& d) override { Run(EventTriggerType::Drop, d); }

private:
    void Run(EventTriggerType type, PointerEventData& data);

    std::vector<Entry> triggers;
};

}  // namespace zorvan::engine
