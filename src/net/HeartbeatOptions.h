#pragma once
// Heartbeat pacing shared by the TCP and KCP clients. Intervals run on a monotonic clock,
// so a wall-clock change never delays or floods heartbeats.
#include <chrono>
#include <cstdint>
#include <memory>

namespace zorvan::engine {
class Clock;
}

namespace zorvan {

struct HeartbeatOptions {
    std::chrono::seconds Interval{25};
    // How often the heartbeat thread looks at the clock.
    std::chrono::milliseconds Tick{1000};
    // More unanswered heartbeats than this end the connection.
    int MaxNoReply = 3;
    // Null reads the engine's real-time clock.
    std::shared_ptr<const engine::Clock> Clock;

    // Whole seconds of the clock.
    int64_t NowSeconds() const;
};

}  // namespace zorvan
