/*
 * Reads the configured clock, or the engine's real time without one, and rounds down: 12.9 gives
 * 12.
 */
#include "src/net/HeartbeatOptions.h"

#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Time.h"

namespace zorvan {

int64_t HeartbeatOptions::NowSeconds() const {
    const double seconds = Clock ? Clock->Seconds() : engine::Time::RealtimeSinceStartup();
    return static_cast<int64_t>(std::floor(seconds));
}

}  // namespace zorvan
