#pragma once
// Plays animations of one skeleton on numbered tracks, mixes an outgoing entry into the next
// one and raises the entries' events. Main thread only.
//
// Event order, the part callers rely on:
//   - Events are raised from Update, never from the call that caused them, so listeners
//     added to an entry right after setting it see its start.
//   - Setting an animation over an entry that has played: interrupt (old), start (new); the
//     old entry keeps mixing out and, once its weight reaches 0, gets end then dispose.
//     An old entry that never played is replaced outright: interrupt, end, dispose, start.
//   - Entries queued after a replaced entry never start: dispose only.
//   - Per track and update: timed events, then complete (once per finished loop, or once
//     when a one-shot animation reaches its end), then a queued entry starting (interrupt,
//     start), or else a one-shot entry past its track end leaving (end, dispose); then a
//     finished mix ending the outgoing entry (end, dispose). An outgoing entry raises no
//     timed or complete events.
//   - Dispose is always the last event of an entry.
// A listener may set or queue animations and remove itself; what it causes is raised in the
// same update. Only one outgoing entry mixes at a time: a third entry ends the oldest at once.
// Events still pending when the state is destroyed are dropped.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/TrackEntry.h"

namespace zorvan::engine {

class AnimationState {
public:
    static constexpr int MaxTracks = 64;
    // Loops counted within one update; a longer jump skips the surplus complete events.
    static constexpr int MaxLoopsPerUpdate = 64;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const SkeletonData& Data() const { return *data; }

    // Throw std::invalid_argument for an unknown animation name or a track outside
    // [0, MaxTracks); nothing changes then.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    // Queued after the last entry of the track (or set when the track is empty). A delay
    // of 0 or less counts from the moment the last entry completes, less the mix.
    TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay);
    // Mixes the track out to the setup pose over `mix` seconds, then empties it.
    TrackEntry* SetEmptyAnimation(int track, float mix);
    TrackEntry* AddEmptyAnimation(int track, float mix, float delay);
    // Ends every entry of the track at once (end, dispose).
    void ClearTrack(int track);
    void ClearTracks();

    // The entry playing on the track, or null.
    TrackEntry* GetCurrent(int track) const;
    int TrackCount() const { return static_cast<int>(tracks.size()); }

    float TimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }

    void Update(float delta);
    // Poses the skeleton from the setup pose, tracks in ascending order.
    void Apply(Skeleton& skeleton) const;

private:
    enum class Kind { Start, Interrupt, End, Complete, Dispose, Event };
    struct Pending {
        Kind kind;
        TrackEntry* entry;
        const SkeletonEventData* event;
    };

    const SkeletalAnimation& Find(std::string_view name) const;
    static void CheckTrack(int track);
    TrackEntry* NewEntry(int track, const SkeletalAnimation& animation, bool loop);
    TrackEntry* Set(int track, const SkeletalAnimation& animation, bool loop);
    TrackEntry* Add(int track, const SkeletalAnimation& animation, bool loop, float delay, float mix);
    void SetCurrent(int track, TrackEntry* entry, bool interrupt);
    void DisposeNext(TrackEntry* entry);
    void EndEntry(TrackEntry* entry);
    void UpdateTrack(int track, float delta);
    void QueueTimedEvents(TrackEntry* entry, float from);
    void Queue(Kind kind, TrackEntry* entry, const SkeletonEventData* event = nullptr);
    void Drain();

    std::shared_ptr<const SkeletonData> data;
    std::vector<TrackEntry*> tracks;
    std::vector<std::unique_ptr<TrackEntry>> entries;  // owns every entry, live or free
    std::vector<TrackEntry*> freeEntries;
    std::vector<Pending> queue;
    float timeScale = 1;
    bool draining = false;
};

}  // namespace zorvan::engine
