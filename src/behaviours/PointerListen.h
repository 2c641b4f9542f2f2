#pragma once
// Pointer-event registration on a node through its event trigger (added when missing): one
// entry per event type, a new callback replacing the first entry of that type.
#include <functional>

#include "engine/ui/EventTrigger.h"

namespace zorvan {

void PointerListen(engine::Node* node, engine::EventTriggerType type,
                   std::function<void(engine::PointerEventData&)> callback);

}  // namespace zorvan
