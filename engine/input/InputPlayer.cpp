/*
 * Feeds a script of timed touches into Input, one frame at a time. Play checks the script, stops
 * the previous one and hooks Feed into the early update; Feed sends what is due, repeats resting
 * fingers and unhooks once the script is finished. Feed relies on Check for time order and the
 * finger limit. Swipe and Tap build scripts to pass to Play.
 */
#include "engine/input/InputPlayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Time.h"

namespace zorvan::engine {

namespace {

void Check(const std::vector<TimedTouch>& script) {
    std::vector<std::pair<int, bool>> down;  // finger id, pressed
    // Starting at 0 lets the order test reject negative times as well.
    double last = 0;
    for (const TimedTouch& e : script) {
        if (!std::isfinite(e.time) || e.time < last)
            throw std::invalid_argument("InputPlayer: event times must be finite, >= 0 and in order");
        last = e.time;
        if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y))
            throw std::invalid_argument("InputPlayer: touch positions must be finite");
        auto it = std::find_if(down.begin(), down.end(), [&](const auto& f) { return f.first == e.fingerId; });
        if (it == down.end()) {
            // Counts different ids over the whole script, not fingers down at once: eleven ids
            // used one after another also fail.
            if (down.size() == Input::MaxTouches) throw std::invalid_argument("InputPlayer: too many fingers");
            it = down.insert(down.end(), {e.fingerId, false});
        }
        const bool began = e.phase == TouchPhase::Began;
        const bool lifts = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
        // The equality rejects both pressing a finger that is down and moving or lifting one that
        // is up. The rest rejects unknown phases.
        if (began == it->second || (!began && !lifts && e.phase != TouchPhase::Moved && e.phase != TouchPhase::Stationary))
            throw std::invalid_argument("InputPlayer: finger " + std::to_string(e.fingerId) +
                                        " must be pressed, moved and lifted in that order");
        it->second = began || (!lifts && it->second);
    }
    // Such a finger would be reported Stationary forever and Finished would never become true.
    for (const auto& f : down)
        if (f.second) throw std::invalid_argument("InputPlayer: finger " + std::to_string(f.first) + " is never lifted");
}

}  // namespace

// The hooks capture this, so they must go before the object does.
InputPlayer::~InputPlayer() { Stop(); }

void InputPlayer::Play(std::vector<TimedTouch> script) {
    // Checked before Stop, so a bad script throws and leaves the playing one running.
    Check(script);
    Stop();
    events = std::move(script);
    next = 0;
    fingers.clear();
    startTime = Time::RealtimeSinceStartup();
    hook = FrameHooks::Add(FrameHooks::Phase::EarlyUpdate, [this] { Feed(); });
    // The tokens are zeroed at shutdown so that a later Stop does not try to remove them.
    shutdown = FrameHooks::Add(FrameHooks::Phase::Shutdown, [this] { hook = shutdown = 0; });
}

void InputPlayer::Stop() {
    if (hook) FrameHooks::Remove(hook);
    if (shutdown) FrameHooks::Remove(shutdown);
    hook = shutdown = 0;
}

// Also true before the first Play, but false after a Stop halfway through a script.
bool InputPlayer::Finished() const {
    return next == events.size() && std::none_of(fingers.begin(), fingers.end(), [](const Finger& f) { return f.down; });
}

// The reference holds only until the next call, which may grow the vector.
InputPlayer::Finger& InputPlayer::FingerFor(int id) {
    for (Finger& f : fingers)
        if (f.id == id) return f;
    return fingers.emplace_back(Finger{id, false, {}});
}

void InputPlayer::Feed() {
    const double now = Time::RealtimeSinceStartup() - startTime;
    frame.clear();
    // One due event per finger this frame; later events of the same finger wait a frame.
    for (size_t i = next; i < events.size() && events[i].time <= now; ++i) {
        const TimedTouch& e = events[i];
        // Stops rather than skips, because next is a single index: due events of other fingers
        // further on wait too.
        if (std::any_of(frame.begin(), frame.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; })) break;
        Finger& f = FingerFor(e.fingerId);
        const Vector2 delta = e.phase == TouchPhase::Began ? Vector2{} : e.position - f.position;
        frame.push_back({e.fingerId, e.position, delta, e.phase});
        f.position = e.position;
        f.down = e.phase == TouchPhase::Began || e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary;
        next = i + 1;
    }
    // Input drops touches at the end of the frame, so a resting finger must be sent again.
    for (const Finger& f : fingers)
        if (f.down && std::none_of(frame.begin(), frame.end(), [&](const Touch& t) { return t.fingerId == f.id; }))
            frame.push_back({f.id, f.position, {}, TouchPhase::Stationary});
    if (!frame.empty()) Input::SetTouches(frame);
    if (Finished()) Stop();
}

// With start 1, 0.4 seconds and 2 steps, the moves fall at 1.2 and 1.4 and the lift at 1.4 too.
// Feed still gives the lift its own frame.
std::vector<TimedTouch> InputPlayer::Swipe(double start, Vector2 from, Vector2 to, double seconds, int steps,
                                           int fingerId) {
    steps = std::max(1, steps);
    std::vector<TimedTouch> out;
    out.push_back({start, fingerId, from, TouchPhase::Began});
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({start + seconds * t, fingerId, Vector2::LerpUnclamped(from, to, t), TouchPhase::Moved});
    }
    out.push_back({start + seconds, fingerId, to, TouchPhase::Ended});
    return out;
}

// Both events share one time; Feed sends the press and holds the lift for the next frame.
std::vector<TimedTouch> InputPlayer::Tap(double time, Vector2 at, int fingerId) {
    return {{time, fingerId, at, TouchPhase::Began}, {time, fingerId, at, TouchPhase::Ended}};
}

}  // namespace zorvan::engine
