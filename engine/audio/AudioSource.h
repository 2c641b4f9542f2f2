#pragma once
// Plays a clip on the game clock. No sound reaches a device here; what callers rely on is the
// state: a source plays from Play() until the clip's length has passed in game time (scaled,
// so pausing the game pauses sounds), or forever when looping.
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace zorvan::engine {

class AudioSource final : public Component {
public:
    AudioSource() = default;
    // A copy plays nothing: playing is run-time state.
    AudioSource(const AudioSource& other)
        : Component(other), clip(other.clip), volume(other.volume), loop(other.loop), playOnAwake(other.playOnAwake) {}

    AudioClip* GetClip() const { return clip.Get(); }
    void SetClip(AudioClip* value) { clip.Reset(value); }
    float Volume() const { return volume; }
    // Clamped to [0, 1]; NaN is refused with std::invalid_argument.
    void SetVolume(float value);
    bool Loop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    bool PlayOnAwake() const { return playOnAwake; }
    void SetPlayOnAwake(bool value) { playOnAwake = value; }

    // Starts the clip from its beginning, also when it is already playing. Without a clip
    // nothing plays.
    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const;
    // Seconds into the clip, 0 when stopped.
    float Time() const;

    void OnEnable() override;
    void OnDisable() override { playing = false; }
    void VisitFields(FieldVisitor& visitor) override;

private:
    double Elapsed() const;

    Ref<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool playing = false;
    double startTime = 0;
};

}  // namespace zorvan::engine
