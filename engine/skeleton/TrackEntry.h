#pragma once
// One animation placed on a track of an AnimationState: its timing, its mixing and its
// events. Owned and recycled by the state: a pointer is valid until the entry's Dispose
// event has been raised.
#include <limits>

#include "engine/core/Event.h"
#include "engine/skeleton/SkeletonData.h"

namespace zorvan::engine {

class TrackEntry {
public:
    using Listener = Event<TrackEntry&>;
    using EventListener = Event<TrackEntry&, const SkeletonEventData&>;
    static constexpr float Forever = std::numeric_limits<float>::max();

    const SkeletalAnimation& Animation() const { return *animation; }
    int TrackIndex() const { return trackIndex; }
    bool Loop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    // Seconds of the previous entry's track time before this queued entry starts (a current
    // entry waits them out itself).
    float Delay() const { return delay; }
    void SetDelay(float value) { delay = value; }
    // Seconds played on the track; goes past the duration for loops and held ends.
    float TrackTime() const { return trackTime; }
    void SetTrackTime(float value) { trackTime = value; }
    // When the track time reaches this, a non-looping entry without a successor leaves the
    // track (end, dispose). Forever holds the last frame.
    float TrackEnd() const { return trackEnd; }
    void SetTrackEnd(float value) { trackEnd = value; }
    // The outgoing entry's weight falls from 1 to 0 over MixDuration, after MixDelay.
    float MixDuration() const { return mixDuration; }
    void SetMixDuration(float value) { mixDuration = value; }
    float MixDelay() const { return mixDelay; }
    void SetMixDelay(float value) { mixDelay = value; }
    float MixTime() const { return mixTime; }
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }

    // The entry this one mixes in over, or null; the entry queued after this one, or null.
    TrackEntry* MixingFrom() const { return mixingFrom; }
    TrackEntry* MixingTo() const { return mixingTo; }
    TrackEntry* Next() const { return next; }
    // Share of this entry in the pose: 1 alone, rising for the incoming one and falling for
    // the outgoing one while they mix.
    float Weight() const;
    // The time within the animation that the pose shows.
    float AnimationTime() const;
    bool IsEmptyAnimation() const { return animation == &SkeletonData::Empty(); }

    Listener Start, Interrupt, End, Complete, Dispose;
    EventListener EventRaised;

private:
    friend class AnimationState;
    // Progress of the mix this entry runs as the incoming one, 0..1.
    float MixAlpha() const;

    const SkeletalAnimation* animation = &SkeletonData::Empty();
    int trackIndex = 0;
    bool loop = false;
    float delay = 0;
    float trackTime = 0;
    bool played = false;  // updated at least once
    float trackEnd = Forever;
    float mixDuration = 0;
    float mixDelay = 0;
    float mixTime = 0;
    float timeScale = 1;
    TrackEntry* mixingFrom = nullptr;
    TrackEntry* mixingTo = nullptr;
    TrackEntry* next = nullptr;
};

}  // namespace zorvan::engine
