/*
 * Builds an entry with one callback and stores it in the node's event trigger; a null node is
 * ignored.
 */
#include "src/behaviours/PointerListen.h"

#include "engine/core/Node.h"

namespace zorvan {

void PointerListen(engine::Node* node, engine::EventTriggerType type,
                   std::function<void(engine::PointerEventData&)> callback) {
    if (!node) return;
    auto* trigger = node->GetComponent<engine::EventTrigger>();
    if (!trigger) trigger = node->AddComponent<engine::EventTrigger>();
    engine::EventTrigger::Entry entry;
    entry.eventID = type;
    entry.callback->AddListener(std::move(callback));
    // Overwriting the whole entry drops its previous callbacks, so registering twice does not fire
    // twice through it.
    for (auto& e : trigger->Triggers())
        if (e.eventID == type) {
            e = std::move(entry);
            return;
        }
    trigger->Triggers().push_back(std::move(entry));
}

}  // namespace zorvan
