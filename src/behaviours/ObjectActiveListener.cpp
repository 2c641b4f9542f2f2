/*
 * Attaches an on/off callback to a node's listener component, creating it if needed; registering
 * again on the same node replaces the earlier callback, and a null node yields null.
 */
#include "src/behaviours/ObjectActiveListener.h"

#include "engine/core/Node.h"

namespace zorvan::_ObjectActiveListener {

ObjectActiveListener* ListenActiveEvent(engine::Node* obj, std::function<void(bool)> active) {
    if (!obj) return nullptr;
    auto* listener = obj->GetComponent<ObjectActiveListener>();
    if (!listener) listener = obj->AddComponent<ObjectActiveListener>();
    listener->ListenEnableDisableEvent(std::move(active));
    return listener;
}

}  // namespace zorvan::_ObjectActiveListener
