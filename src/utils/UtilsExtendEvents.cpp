/*
 * Keeps pointer callbacks as entries in a node's EventTrigger component, found by event type.
 * Registration and cancelling both edit that one list, and the double-click listener is an
 * ordinary click entry with a remembered time.
 */
#include "src/utils/UtilsExtendEvents.h"

#include <limits>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace zorvan::UtilsExtend {

using namespace engine;

void OnEvent(Node* obj, int tp, PointerCallback callBack) {
    if (!obj) return;
    if (tp < 0 || tp > LastEventTriggerType) {
        Log::Error("UtilsExtend.OnEvent: no pointer event type " + std::to_string(tp));
        return;
    }
    auto* trigger = obj->GetComponent<EventTrigger>();
    if (!trigger) trigger = obj->AddComponent<EventTrigger>();
    EventTrigger::Entry entry;
    entry.eventID = static_cast<EventTriggerType>(tp);
    entry.callback->AddListener(std::move(callBack));
    auto& triggers = trigger->Triggers();
    for (auto& e : triggers)
        if (e.eventID == entry.eventID) {
            // Replacing in place drops the old listener and keeps the entry's position in the
            // list.
            e = std::move(entry);
            return;
        }
    triggers.push_back(std::move(entry));
}

Node* EventCancel(Node* obj, int tp) {
    if (auto* trigger = obj ? obj->GetComponent<EventTrigger>() : nullptr) {
        auto& triggers = trigger->Triggers();
        for (auto it = triggers.begin(); it != triggers.end(); ++it)
            if (static_cast<int>(it->eventID) == tp) {
                triggers.erase(it);
                // The erase invalidates the iterator, so the loop must end here.
                break;
            }
    }
    return obj;
}

Node* EventCancel(Node* obj) {
    if (auto* trigger = obj ? obj->GetComponent<EventTrigger>() : nullptr) trigger->Triggers().clear();
    return obj;
}

void ListenDoubleClick(Node* node, std::function<void()> action, float clickGap) {
    auto remembered = std::make_shared<double>(-std::numeric_limits<double>::infinity());
    // Goes through OnEvent, so it takes the place of a click entry the node already has.
    OnEvent(node, static_cast<int>(EventTriggerType::PointerClick),
            [remembered, action = std::move(action), clickGap](PointerEventData&) {
                const double now = Time::RealtimeSinceStartup();
                // With clickGap 0.3 the window is 0.6 s: after a remembered click at 10.0, one at
                // 10.5 calls action and leaves 10.0 remembered, while one at 10.7 is remembered
                // instead.
                if (now - *remembered > 2.0 * clickGap) {
                    *remembered = now;
                    return;
                }
                if (action) action();
            });
}

}  // namespace zorvan::UtilsExtend
