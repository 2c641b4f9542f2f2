/*
 * Turns clock readings into the times a game frame works with. StartClock sets the baseline, and
 * each BeginFrame measures from the previous reading and updates the shared state that the getters
 * return. RealtimeSinceStartup bypasses that state and reads the installed clock, whose pointer is
 * the only part guarded by the lock.
 */
#include "engine/core/Time.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/Clock.h"

namespace zorvan::engine {

namespace {

struct State {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    // Summed in double because a float near 100000 seconds moves in steps of about 0.008, too
    // coarse for frame deltas; getters narrow it only on reading.
    double gameTime = 0;
    double unscaledTime = 0;
    double levelLoadGameTime = 0;
    double lastRealNow = 0;
    bool started = false;
    int frameCount = 0;
    float fixedDeltaTime = 0.02f;
};

State state;

std::shared_ptr<const Clock> DefaultClock() {
    static const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

// Readers on other threads take a copy of the pointer under a lock, so the clock
// stays alive while they read it even if the frame loop swaps it.
std::mutex clockMutex;
std::shared_ptr<const Clock> installed;

std::shared_ptr<const Clock> Current() {
    std::lock_guard lock(clockMutex);
    if (!installed) installed = DefaultClock();
    return installed;
}

float Sanitize(float v) { return (std::isnan(v) || v < 0) ? 0.f : v; }

}  // namespace

float Time::DeltaTime() { return state.deltaTime; }
float Time::UnscaledDeltaTime() { return state.unscaledDeltaTime; }
float Time::TimeScale() { return state.timeScale; }
void Time::SetTimeScale(float scale) { state.timeScale = Sanitize(scale); }
float Time::GameTime() { return static_cast<float>(state.gameTime); }
float Time::UnscaledTime() { return static_cast<float>(state.unscaledTime); }
float Time::TimeSinceLevelLoad() { return static_cast<float>(state.gameTime - state.levelLoadGameTime); }
double Time::RealtimeSinceStartup() { return Current()->Seconds(); }
int Time::FrameCount() { return state.frameCount; }
float Time::FixedDeltaTime() { return state.fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    seconds = Sanitize(seconds);
    // A zero step is not accepted, so zero, negative and NaN input all restore 0.02.
    state.fixedDeltaTime = seconds > 0 ? seconds : 0.02f;
}

void Time::Install(std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(clockMutex);
    installed = clock ? std::move(clock) : DefaultClock();
}

const Clock& Time::CurrentClock() { return *Current(); }

void Time::BeginFrame(double realNow) {
    // Without a prior StartClock the first frame has a delta of 0.
    double delta = state.started ? realNow - state.lastRealNow : 0.0;
    // Written as a negation so that NaN, as well as a clock that went backwards, gives 0.
    if (!(delta > 0)) delta = 0;
    state.started = true;
    state.lastRealNow = realNow;
    state.unscaledTime = realNow;
    state.unscaledDeltaTime = static_cast<float>(delta);
    // A real delta of 0.1 at scale 0.5 advances game time by 0.05, while unscaled time follows the
    // clock.
    state.deltaTime = state.unscaledDeltaTime * state.timeScale;
    state.gameTime += state.deltaTime;
    state.frameCount++;
}

void Time::StartClock(double realNow) {
    state.started = true;
    state.lastRealNow = realNow;
    state.unscaledTime = realNow;
}

void Time::ResetLevelTime() { state.levelLoadGameTime = state.gameTime; }

// The installed clock is not part of State and stays in place.
void Time::Reset() { state = State{}; }

}  // namespace zorvan::engine
