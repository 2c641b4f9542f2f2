/*
 * Copies the target's world position to this node every Update, with the main camera's node as the
 * fallback target chosen once in Awake.
 */
#include "src/behaviours/AlwaySamePosition.h"

#include "engine/core/Node.h"
#include "engine/render2d/Camera.h"
#include "src/behaviours/FinitePosition.h"

namespace zorvan {

void AlwaySamePosition::Awake() {
    if (target.Get() || !NoTargetWithCamera) return;
    if (engine::Camera* main = engine::Camera::Main()) target.Reset(main->GetNode());
}

void AlwaySamePosition::Update() {
    engine::Node* t = target.Get();
    if (!t) return;
    engine::Vector3 p = t->Position();
    // A non-finite position is skipped, leaving the node where it was.
    if (IsFinite(p)) GetNode()->SetPosition(p);
}

}  // namespace zorvan
