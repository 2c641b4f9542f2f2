/*
 * Keeps the current touches, mouse and keys in one shared State that the setters write and the
 * getters read. The first accepted write registers an end-of-frame hook, which copies held to
 * heldBefore and drops the touches; down and up edges are the difference between the two. Nothing
 * here locks, so feeding and reading must not overlap on different threads.
 */
#include "engine/input/Input.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/FrameHooks.h"

namespace zorvan::engine::Input {
namespace {

struct Buttons {
    std::array<bool, MouseButtonCount> mouse{};
    bool escape = false;
};

struct State {
    // Only the first touchCount entries count; those after them are leftovers.
    std::array<Touch, MaxTouches> touches{};
    int touchCount = 0;
    Vector2 mouse;
    bool mousePresent = false;
    Buttons held, heldBefore;
    // Zero means not registered, which is what Hook tests.
    FrameHooks::Token endOfFrame = 0, shutdown = 0;
};

State& state() {
    static State s;
    return s;
}

// Edges are measured against the end of the frame; touches last one frame.
void EndFrame() {
    State& s = state();
    s.heldBefore = s.held;
    s.touchCount = 0;
}

void Hook() {
    State& s = state();
    if (s.endOfFrame) return;
    s.endOfFrame = FrameHooks::Add(FrameHooks::Phase::EndOfFrame, EndFrame);
    s.shutdown = FrameHooks::Add(FrameHooks::Phase::Shutdown, [] {
        Reset();
        // The hooks go with the engine instance; register again on next use.
        state().endOfFrame = state().shutdown = 0;
    });
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool ValidButton(int button) { return button >= 0 && button < MouseButtonCount; }

// Null for a key that is not tracked; readers report it as not held and SetKey ignores it.
bool* KeySlot(Buttons& b, KeyCode key) { return key == KeyCode::Escape ? &b.escape : nullptr; }

}  // namespace

int TouchCount() { return state().touchCount; }

Touch GetTouch(int index) {
    const State& s = state();
    if (index < 0 || index >= s.touchCount)
        throw std::out_of_range("Input: no touch " + std::to_string(index) + " of " + std::to_string(s.touchCount));
    return s.touches[static_cast<size_t>(index)];
}

Vector3 MousePosition() { return state().mouse; }

bool MousePresent() { return state().mousePresent; }

bool GetMouseButton(int button) { return ValidButton(button) && state().held.mouse[static_cast<size_t>(button)]; }

// A button pressed in frame 5 has held true and heldBefore false, so it is down; EndFrame evens
// them out and frame 6 reports no edge. A press and release within one frame shows neither edge.
bool GetMouseButtonDown(int button) {
    const State& s = state();
    return ValidButton(button) && s.held.mouse[static_cast<size_t>(button)] &&
           !s.heldBefore.mouse[static_cast<size_t>(button)];
}

bool GetMouseButtonUp(int button) {
    const State& s = state();
    return ValidButton(button) && !s.held.mouse[static_cast<size_t>(button)] &&
           s.heldBefore.mouse[static_cast<size_t>(button)];
}

bool GetKey(KeyCode key) {
    const bool* held = KeySlot(state().held, key);
    return held && *held;
}

bool GetKeyDown(KeyCode key) {
    State& s = state();
    const bool* held = KeySlot(s.held, key);
    // Both slots depend on the key alone, so the null test on held covers heldBefore too.
    return held && *held && !*KeySlot(s.heldBefore, key);
}

// Replaces the whole set, and an empty span clears it. Everything is checked before the first
// write, so a throw leaves the earlier touches intact.
void SetTouches(std::span<const Touch> touches) {
    if (touches.size() > MaxTouches)
        throw std::invalid_argument("Input: at most " + std::to_string(MaxTouches) + " touches, not " +
                                    std::to_string(touches.size()));
    for (const Touch& t : touches) {
        if (!Finite(t.position) || !Finite(t.deltaPosition))
            throw std::invalid_argument("Input: touch positions must be finite");
        // An enum can carry any integer cast into it, hence the range test up to Canceled, 4.
        const auto phase = static_cast<int32_t>(t.phase);
        if (phase < 0 || phase > 4) throw std::invalid_argument("Input: unknown touch phase " + std::to_string(phase));
    }
    Hook();
    State& s = state();
    for (size_t i = 0; i < touches.size(); ++i) s.touches[i] = touches[i];
    s.touchCount = static_cast<int>(touches.size());
}

void SetMousePosition(Vector2 position) {
    if (!Finite(position)) throw std::invalid_argument("Input: the mouse position must be finite");
    Hook();
    state().mouse = position;
    state().mousePresent = true;
}

void SetMouseButton(int button, bool held) {
    // A bad button number is ignored rather than thrown on, and does not mark the mouse as
    // present.
    if (!ValidButton(button)) return;
    Hook();
    state().held.mouse[static_cast<size_t>(button)] = held;
    state().mousePresent = true;
}

void SetKey(KeyCode key, bool held) {
    if (bool* slot = KeySlot(state().held, key)) {
        Hook();
        *slot = held;
    }
}

void Reset() {
    State& s = state();
    s.touchCount = 0;
    s.mouse = {};
    s.mousePresent = false;
    // Clearing both together means a button held before the reset gives no up edge afterwards.
    s.held = s.heldBefore = {};
}

}  // namespace zorvan::engine::Input
