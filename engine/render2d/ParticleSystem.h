#pragma once
// Playback state of a particle effect: a playing clock that runs on scaled game time from 0
// to the duration, wrapping when looping and stopping at the end otherwise. Headless: no
// particles are simulated, only the time that effects and their callers read.
#include "engine/core/Component.h"

namespace zorvan::engine {

class ParticleSystem final : public Component {
public:
    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other);

    float Duration() const { return duration; }
    // Throws std::invalid_argument unless positive and finite.
    void SetDuration(float seconds);
    bool Loop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    float SimulationSpeed() const { return speed; }
    // Throws std::invalid_argument unless finite and >= 0.
    void SetSimulationSpeed(float value);
    bool PlayOnAwake() const { return playOnAwake; }
    void SetPlayOnAwake(bool value) { playOnAwake = value; }

    // Seconds into the current cycle.
    float GetTime() const { return time; }
    // Clamped to [0, duration]; NaN is refused with std::invalid_argument.
    void SetTime(float seconds);
    bool IsPlaying() const { return playing; }
    bool IsPaused() const { return paused; }

    void Play();
    void Pause();
    // Stops and rewinds.
    void Stop();
    // Advances the clock by `seconds` as if played (NaN and negatives do nothing).
    void Simulate(float seconds);

    void Start() override;
    void Update() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    float duration = 5.f;
    float speed = 1.f;
    float time = 0;
    bool loop = true;
    bool playOnAwake = true;
    bool playing = false;
    bool paused = false;
};

}  // namespace zorvan::engine
