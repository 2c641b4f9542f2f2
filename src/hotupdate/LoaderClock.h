#pragma once
// The loaders time their requests by the engine's real time since start-up.
#include "engine/core/Time.h"

namespace zorvan::detail {

inline double LoaderNow() { return engine::Time::RealtimeSinceStartup(); }
inline double ElapsedMs(double start) { return (LoaderNow() - start) * 1000.0; }

}  // namespace zorvan::detail
