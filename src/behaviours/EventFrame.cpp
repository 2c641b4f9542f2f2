/*
 * Runs the bound callback, checking first because calling an empty std::function throws.
 */
#include "src/behaviours/EventFrame.h"

#include "engine/core/Log.h"

namespace zorvan {

bool EventFrame::Invoke() {
    if (!a) {
        engine::Log::Error("empty");
        return true;
    }
    a();
    return invokeDel;
}

}  // namespace zorvan
