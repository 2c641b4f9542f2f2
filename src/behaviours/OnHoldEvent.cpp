/*
 * At start, registers enter and exit handlers on its own node that switch activeObj on and off.
 */
#include "src/behaviours/OnHoldEvent.h"

#include "engine/core/Node.h"
#include "src/utils/UtilsExtendEvents.h"

namespace zorvan {

void OnHoldEvent::Start() {
    // The target is read at each event, so it may be set late, and an empty one is ignored.
    auto show = [this](bool on) {
        if (engine::Node* n = activeObj.Get()) n->SetActive(on);
    };
    UtilsExtend::OnEvent(GetNode(), static_cast<int>(engine::EventTriggerType::PointerEnter),
                         [show](engine::PointerEventData&) { show(true); });
    UtilsExtend::OnEvent(GetNode(), static_cast<int>(engine::EventTriggerType::PointerExit),
                         [show](engine::PointerEventData&) { show(false); });
}

}  // namespace zorvan
