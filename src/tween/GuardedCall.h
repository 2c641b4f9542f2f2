#pragma once
// Runs a step that may throw: the error goes to the engine log and counts as "stop".
#include <exception>

#include "engine/core/Log.h"

namespace zorvan::detail {

template <typename F>
inline bool Guarded(F&& f, const char* what) {
    try {
        return f();
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    } catch (...) {
        engine::Log::Error(what);
    }
    return false;
}

}  // namespace zorvan::detail
