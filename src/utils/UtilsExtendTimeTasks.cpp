/*
 * Times a wait with a tween whose values are ignored, so only its duration and completion count.
 */
#include "src/utils/UtilsExtendTimeTasks.h"

#include "src/tween/UIAnimationExtensions.h"

namespace zorvan::UtilsExtend {

UIAnimationHandle WaitForSeconds(engine::Object* form, float secs) {
    return UIAnimationExtensions::UIValueTo(0.f, secs, secs, [](float) {}, form);
}

}  // namespace zorvan::UtilsExtend
