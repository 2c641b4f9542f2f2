/*
 * Works out playback from the game clock on demand: Play records the start time, and IsPlaying and
 * Time measure from it against the clip's length. `playing` stays set when a clip runs out, so
 * IsPlaying is the one to ask.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"

namespace zorvan::engine {
namespace {
const bool registered = [] {
    ComponentRegistry::Register<AudioSource>("AudioSource");
    return true;
}();
}  // namespace

void AudioSource::SetVolume(float value) {
    // std::clamp would let NaN through, as its comparisons with NaN are false.
    if (std::isnan(value)) throw std::invalid_argument("audio source volume is NaN");
    volume = std::clamp(value, 0.f, 1.f);
}

void AudioSource::Play() {
    AudioClip* c = clip.Get();
    // A clip of zero length does not start, even when looping.
    playing = c != nullptr && c->Length() > 0;
    startTime = Time::GameTime();
}

double AudioSource::Elapsed() const { return static_cast<double>(Time::GameTime()) - startTime; }

bool AudioSource::IsPlaying() const {
    if (!playing) return false;
    AudioClip* c = clip.Get();
    if (!c) return false;
    return loop || Elapsed() < c->Length();
}

float AudioSource::Time() const {
    if (!IsPlaying()) return 0;
    double length = clip.Get()->Length();
    // Looping a 2 s clip, 5 s after the start gives fmod(5, 2) = 1.
    return static_cast<float>(loop ? std::fmod(Elapsed(), length) : Elapsed());
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::VisitFields(FieldVisitor& visitor) {
    visitor.Field("clip", clip);
    visitor.Field("volume", volume);
    visitor.Field("loop", loop);
    visitor.Field("playOnAwake", playOnAwake);
}

}  // namespace zorvan::engine
