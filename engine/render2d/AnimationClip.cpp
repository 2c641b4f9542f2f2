/*
 * Validates and stores an animation's timing, and keeps its events sorted by time so that AddEvent
 * can place a new one by binary search.
 */
#include "engine/render2d/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zorvan::engine {

namespace {

// A NaN time compares false with everything, which would break the ordering the sort and the
// search rely on.
void CheckTime(const AnimationEvent& e) {
    if (!std::isfinite(e.time)) throw std::invalid_argument("AnimationClip: event times must be finite");
}

}  // namespace

AnimationClip::AnimationClip(std::string name, float length, float frameRate) : Object(std::move(name)) {
    SetLength(length);
    SetFrameRate(frameRate);
}

void AnimationClip::SetLength(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) throw std::invalid_argument("AnimationClip: length must be finite and >= 0");
    length = seconds;
}

void AnimationClip::SetFrameRate(float value) {
    if (!(value > 0) || !std::isfinite(value)) throw std::invalid_argument("AnimationClip: frame rate must be positive");
    frameRate = value;
}

// Every time is checked before the assignment, so a throw leaves the old events in place.
void AnimationClip::SetEvents(std::vector<AnimationEvent> value) {
    for (const auto& e : value) CheckTime(e);
    // Stable: events at the same time keep their order.
    std::stable_sort(value.begin(), value.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    events = std::move(value);
}

void AnimationClip::AddEvent(AnimationEvent event) {
    CheckTime(event);
    // upper_bound lands after equal times: adding 2 to 1, 2, 2, 3 inserts at index 3.
    auto at = std::upper_bound(events.begin(), events.end(), event.time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events.insert(at, std::move(event));
}

}  // namespace zorvan::engine
