/*
 * Creates the endless scale tween once on awake; the enable, disable and destroy handlers then
 * drive that one handle.
 */
#include "src/behaviours/PunchScale.h"

#include "engine/core/Node.h"
#include "src/tween/UIAnimationExtensions.h"

namespace zorvan {

void PunchScale::Awake() {
    tween = UIAnimationExtensions::UIPunchScale(GetNode(), engine::Vector3{0.1f, 0.1f, 0.1f}, speed, 8)
                .SetLoops(-1, UILoopType::Restart)
                .SetEase(UIEase::Linear);
}

}  // namespace zorvan
