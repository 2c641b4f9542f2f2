#pragma once
// An animation's length and the events it raises at given times. The events read back as a
// copy in time order; assigning a list replaces them all.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace zorvan::engine {

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
    bool operator==(const AnimationEvent&) const = default;
};

class AnimationClip final : public Object {
public:
    explicit AnimationClip(std::string name = {}, float length = 0, float frameRate = 60);

    float Length() const { return length; }
    // Throws std::invalid_argument unless finite and >= 0.
    void SetLength(float seconds);
    float FrameRate() const { return frameRate; }
    // Throws std::invalid_argument unless positive and finite.
    void SetFrameRate(float value);

    std::vector<AnimationEvent> Events() const { return events; }
    // Throws std::invalid_argument for an event time that is not finite.
    void SetEvents(std::vector<AnimationEvent> value);
    void AddEvent(AnimationEvent event);

private:
    float length = 0;
    float frameRate = 60;
    std::vector<AnimationEvent> events;
};

}  // namespace zorvan::engine
