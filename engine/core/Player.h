#pragma once
// Runs frames. One Player at a time owns the engine's state; its destructor tears it down
// (every scene destroyed, module hooks shut down, statics reset) so tests start clean.
// Tests drive it with a ManualClock, frame by frame; the demo drives it in real time.
// The order inside a frame is written down in Component.h.
#include <functional>
#include <memory>

#include "engine/core/Event.h"

namespace zorvan::engine {

class Clock;

class Player {
public:
    // Without a clock the system clock drives time.
    explicit Player(std::shared_ptr<const Clock> clock = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* Current();

    // Runs the start-up hooks, then builds scene 0 when one is registered.
    void Start();
    // One frame at the clock's current time.
    void Frame();
    // Frames at the given rate until Quit is requested.
    void Run(double framesPerSecond = 60);

    // A request: the current frame completes, then the player stops.
    static void Quit();
    static bool QuitRequested();
    bool Running() const { return running; }

    void SendApplicationFocus(bool focused);
    void SendApplicationPause(bool paused);

    // The same notices for code outside components; raised before the components get theirs.
    static Event<bool>& FocusChanged();
    static Event<>& Quitting();

    // Hooks that run at every Start, before the first scene loads (static resets).
    static void AddStartupHook(std::function<void()> hook);

    static constexpr int MaxFixedStepsPerFrame = 8;

private:
    void BroadcastQuit();

    std::shared_ptr<const Clock> clock;
    double fixedAccumulator = 0;
    bool started = false;
    bool running = false;
    bool quitSent = false;
};

}  // namespace zorvan::engine
