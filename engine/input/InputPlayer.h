#pragma once
// Plays a script of timed touches into Input, frame by frame, on the real-time clock of the
// frame loop (a manual clock in tests). Each frame every finger takes at most its next due
// event, so a press, each move and the release are each seen in a frame of their own; a
// finger that is down with nothing due is reported Stationary where it last was.
#include <cstdint>
#include <vector>

#include "engine/core/FrameHooks.h"
#include "engine/input/Input.h"

namespace zorvan::engine {

struct TimedTouch {
    double time = 0;  // seconds after Play
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
};

class InputPlayer {
public:
    InputPlayer() = default;
    ~InputPlayer();
    InputPlayer(const InputPlayer&) = delete;
    InputPlayer& operator=(const InputPlayer&) = delete;

    // Starts the script now, replacing any script that is playing. Throws
    // std::invalid_argument for times that are not finite, not >= 0 or go backwards, a
    // position that is not finite, more fingers than Input::MaxTouches, or a finger whose
    // events do not run Began, Moved..., Ended/Canceled.
    void Play(std::vector<TimedTouch> script);
    void Stop();
    // Every event was fed and every finger lifted.
    bool Finished() const;

    // A finger pressed at `from`, moved in `steps` even steps to `to` over `seconds`, lifted.
    static std::vector<TimedTouch> Swipe(double start, Vector2 from, Vector2 to, double seconds, int steps,
                                         int fingerId = 0);
    static std::vector<TimedTouch> Tap(double time, Vector2 at, int fingerId = 0);

private:
    struct Finger {
        int id = 0;
        bool down = false;
        Vector2 position;
    };
    void Feed();
    Finger& FingerFor(int id);

    std::vector<TimedTouch> events;
    size_t next = 0;
    std::vector<Finger> fingers;
    std::vector<Touch> frame;
    double startTime = 0;
    FrameHooks::Token hook = 0, shutdown = 0;
};

}  // namespace zorvan::engine
