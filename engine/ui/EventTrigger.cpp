#include "engine/ui/EventTrigger.h"

namespace zorvan::engine {

void EventTrigger::Run(EventTriggerType type, PointerEventData& data) {
    // A snapshot of the matching callbacks: the list may change while they run.
    std::vector<std::shared_ptr<TriggerEvent>> due;
    for (const Entry& e : triggers)
        if (e.eventID == type && e.callback) due.push_back(e.callback);
    for (const auto& callback : due) callback->Invoke(data);
}

}  // namespace zorvan::engine
