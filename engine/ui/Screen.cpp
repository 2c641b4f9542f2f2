/*
 * Holds the display's size and density in one shared state and announces size changes, but not
 * density changes, through an event.
 */
#include "engine/ui/Screen.h"

#include <cmath>
#include <stdexcept>

namespace zorvan::engine::Screen {
namespace {

struct State {
    int width = 1080;
    int height = 1920;
    float dpi = 320.f;
    Event<> changed;
};

// Built on first use, so initialisers of other statics can already call in.
State& state() {
    static State s;
    return s;
}

}  // namespace

int Width() { return state().width; }
int Height() { return state().height; }
float Dpi() { return state().dpi; }

void SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("Screen: resolution must be positive");
    State& s = state();
    if (s.width == width && s.height == height) return;
    s.width = width;
    s.height = height;
    // Fires after both sides are stored, so handlers never read a half-changed size.
    s.changed.Invoke();
}

void SetDpi(float dpi) {
    if (!(dpi > 0) || !std::isfinite(dpi)) throw std::invalid_argument("Screen: dpi must be positive");
    state().dpi = dpi;
}

Event<>& ResolutionChanged() { return state().changed; }

void Reset() {
    State& s = state();
    // Set first, so handlers of the resolution change already see it.
    s.dpi = 320.f;
    SetResolution(1080, 1920);
}

}  // namespace zorvan::engine::Screen
