#include "src/behaviours/OnHoldEvent.h"

#include "engine/core/Node.h"
#include "src/behaviours/PointerListen.h"

namespace zorvan {

void OnHoldEvent::Start() {
    auto show = [this](bool on) {
        if (engine::Node* n = activeObj.Get()) n->SetActive(on);
    };
    PointerListen(GetNode(), engine::EventTriggerType::PointerEnter, [show](engine::PointerEventData&) { show(true); });
    PointerListen(GetNode(), engine::EventTriggerType::PointerExit, [show](engine::PointerEventData&) { show(false); });
}

}  // namespace zorvan
