/*
 * Runs a playback clock held between 0 and the duration. Update passes the frame's scaled time
 * step to Simulate while playing, and Simulate alone decides between wrapping and ending, so
 * manual and per-frame advances follow the same rule. Playing and paused are never both true:
 * Play, Pause and Stop each set the pair together.
 */
#include "engine/render2d/ParticleSystem.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"

namespace zorvan::engine {

// Copies the settings only; the clock and the play state keep their defaults, so a copy begins
// stopped at 0.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      duration(other.duration),
      speed(other.speed),
      loop(other.loop),
      playOnAwake(other.playOnAwake) {}

void ParticleSystem::SetDuration(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) throw std::invalid_argument("ParticleSystem: duration must be positive");
    duration = seconds;
    if (time > duration) time = duration;
}

void ParticleSystem::SetSimulationSpeed(float value) {
    if (!std::isfinite(value) || value < 0) throw std::invalid_argument("ParticleSystem: speed must be finite and >= 0");
    speed = value;
}

void ParticleSystem::SetTime(float seconds) {
    if (std::isnan(seconds)) throw std::invalid_argument("ParticleSystem: time must be a number");
    time = seconds < 0 ? 0 : (seconds > duration ? duration : seconds);
}

void ParticleSystem::Play() {
    playing = true;
    paused = false;
}

void ParticleSystem::Pause() {
    // Pausing a stopped system leaves paused false, so it does not block playOnAwake in Start.
    if (playing) paused = true;
    playing = false;
}

void ParticleSystem::Stop() {
    playing = paused = false;
    time = 0;
}

void ParticleSystem::Simulate(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    time += seconds;
    if (time < duration) return;
    if (loop) {
        // fmod keeps the overshoot even across several cycles: duration 5, time 4.5 and a step of
        // 11 give 15.5, which wraps to 0.5.
        time = std::fmod(time, duration);
    } else {
        time = 0;
        playing = paused = false;
    }
}

void ParticleSystem::Start() {
    if (playOnAwake && !paused) Play();
}

void ParticleSystem::Update() {
    if (playing) Simulate(Time::DeltaTime() * speed);
}

void ParticleSystem::VisitFields(FieldVisitor& visitor) {
    visitor.Field("duration", duration);
    visitor.Field("loop", loop);
    visitor.Field("simulationSpeed", speed);
    visitor.Field("playOnAwake", playOnAwake);
}

}  // namespace zorvan::engine
