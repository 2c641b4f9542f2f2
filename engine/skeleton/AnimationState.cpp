/*
 * Plays, queues and mixes animations per track and reports what happens as events. The set, add
 * and clear calls rewire entries at once but only put their events into a shared queue; Update
 * advances the tracks, which can queue more, and then drains the queue to the listeners. An entry
 * goes back to the free list after its dispose event, so a pointer to it must not be used past
 * that point. Apply is separate: it reads the current entries and writes a pose, so it belongs
 * after Update.
 */
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zorvan::engine {
namespace {

// Keeps a huge or broken frame delta from overflowing the track clocks.
constexpr float MaxDelta = 1e6f;

// The comparison is false for NaN as well as for negative values, so both become 0, while infinity
// becomes 1e6.
float SanitiseSeconds(float value) { return value > 0 ? std::min(value, MaxDelta) : 0.f; }

}  // namespace

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> d) : data(std::move(d)) {
    if (!data) throw std::invalid_argument("animation state: no skeleton data");
    queue.reserve(16);
}

AnimationState::~AnimationState() = default;

// The reference points into the shared skeleton data, which this state keeps alive for as long as
// its entries refer to it.
const SkeletalAnimation& AnimationState::Find(std::string_view name) const {
    const SkeletalAnimation* a = data->FindAnimation(name);
    if (!a) throw std::invalid_argument("animation state: no animation \"" + std::string(name) + "\"");
    return *a;
}

void AnimationState::CheckTrack(int track) {
    if (track < 0 || track >= MaxTracks)
        throw std::invalid_argument("animation state: track " + std::to_string(track) + " outside [0, 64)");
}

// Reuses an entry that Drain has already reset, or allocates one. Entries sit behind unique_ptr so
// that their addresses hold when the vector grows. Growing the track list here is what lets Set
// and SetCurrent index it without a check.
TrackEntry* AnimationState::NewEntry(int track, const SkeletalAnimation& animation, bool loop) {
    TrackEntry* e;
    if (!freeEntries.empty()) {
        e = freeEntries.back();
        freeEntries.pop_back();
    } else {
        entries.push_back(std::make_unique<TrackEntry>());
        e = entries.back().get();
    }
    e->animation = &animation;
    e->trackIndex = track;
    e->loop = loop;
    e->mixDuration = data->DefaultMix();
    if (tracks.size() <= static_cast<size_t>(track)) tracks.resize(static_cast<size_t>(track) + 1, nullptr);
    return e;
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    CheckTrack(track);
    // The name is looked up before Set touches the track, so an unknown one throws with the track
    // unchanged.
    return Set(track, Find(name), loop);
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
    CheckTrack(track);
    return Add(track, Find(name), loop, delay, data->DefaultMix());
}

TrackEntry* AnimationState::SetEmptyAnimation(int track, float mix) {
    CheckTrack(track);
    TrackEntry* e = Set(track, SkeletonData::Empty(), false);
    // Overrides the default mix that NewEntry filled in. With trackEnd equal to the mix, the entry
    // becomes due to leave as soon as the old animation has faded.
    e->mixDuration = e->trackEnd = SanitiseSeconds(mix);
    return e;
}

TrackEntry* AnimationState::AddEmptyAnimation(int track, float mix, float delay) {
    CheckTrack(track);
    return Add(track, SkeletonData::Empty(), false, delay, SanitiseSeconds(mix));
}

TrackEntry* AnimationState::Set(int track, const SkeletalAnimation& animation, bool loop) {
    TrackEntry* e = NewEntry(track, animation, loop);
    bool interrupt = true;
    if (TrackEntry* cur = tracks[static_cast<size_t>(track)]) {
        DisposeNext(cur);
        if (!cur->played) {
            // Nothing of it was shown: no reason to mix out of it.
            tracks[static_cast<size_t>(track)] = cur->mixingFrom;
            if (cur->mixingFrom) cur->mixingFrom->mixingTo = nullptr;
            cur->mixingFrom = nullptr;
            Queue(Kind::Interrupt, cur);
            Queue(Kind::End, cur);
            Queue(Kind::Dispose, cur);
            // The entry that was already fading takes the slot again, so SetCurrent mixes the new
            // entry out of it. It had its interrupt when it was first replaced and must not get a
            // second one. Example: A has played, B is set, then C before any update; B is dropped
            // and C mixes from A.
            interrupt = false;
        }
    }
    SetCurrent(track, e, interrupt);
    return e;
}

TrackEntry* AnimationState::Add(int track, const SkeletalAnimation& animation, bool loop, float delay, float mix) {
    TrackEntry* last = tracks.size() > static_cast<size_t>(track) ? tracks[static_cast<size_t>(track)] : nullptr;
    while (last && last->next) last = last->next;
    TrackEntry* e = NewEntry(track, animation, loop);
    e->mixDuration = mix;
    if (&animation == &SkeletonData::Empty()) e->trackEnd = mix;
    // NaN would fail the test for 0 or less below and skip the calculation of the end time.
    if (!(delay == delay)) delay = 0;  // NaN
    if (!last) {
        // On an empty track there is no earlier clock to measure against, so UpdateTrack counts
        // this delay down before the entry advances.
        e->delay = SanitiseSeconds(delay);
        SetCurrent(track, e, true);
    } else {
        last->next = e;
        // Turns a relative delay into a point on the previous entry's track clock. A 2 second loop
        // at track time 5 next completes at 2 * (1 + floor(2.5)) = 6; with delay 0 and a mix of
        // 0.2 the new entry starts at 5.8, so the mix finishes as the loop does.
        if (delay <= 0) {
            const float d = last->animation->Duration;
            float end = last->trackTime;
            if (d > 0) end = last->loop ? d * (1 + std::floor(std::max(last->trackTime, 0.f) / d)) : std::max(d, last->trackTime);
            delay += end - mix;
        }
        e->delay = SanitiseSeconds(delay);
    }
    return e;
}

void AnimationState::SetCurrent(int track, TrackEntry* e, bool interrupt) {
    TrackEntry* from = tracks[static_cast<size_t>(track)];
    tracks[static_cast<size_t>(track)] = e;
    if (from) {
        if (interrupt) Queue(Kind::Interrupt, from);
        // Apply and UpdateTrack look at one outgoing entry, so the older one is cut loose here.
        // Left linked, it would be lost without its end and dispose events and never reach the
        // free list.
        if (TrackEntry* oldest = from->mixingFrom) {
            from->mixingFrom = nullptr;
            oldest->mixingTo = nullptr;
            Queue(Kind::End, oldest);
            Queue(Kind::Dispose, oldest);
        }
        e->mixingFrom = from;
        from->mixingTo = e;
        e->mixTime = 0;
    }
    Queue(Kind::Start, e);
}

void AnimationState::DisposeNext(TrackEntry* e) {
    TrackEntry* n = e->next;
    e->next = nullptr;
    while (n) {
        TrackEntry* after = n->next;
        n->next = nullptr;
        Queue(Kind::Dispose, n);
        n = after;
    }
}

void AnimationState::EndEntry(TrackEntry* e) {
    Queue(Kind::End, e);
    Queue(Kind::Dispose, e);
}

// A track outside the list is ignored here, not rejected as in the set and add calls. The slot is
// emptied first, then the current entry and the one it mixes from are ended; listeners hear of it
// in the next drain.
void AnimationState::ClearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks.size()) return;
    TrackEntry* e = tracks[static_cast<size_t>(track)];
    if (!e) return;
    tracks[static_cast<size_t>(track)] = nullptr;
    DisposeNext(e);
    while (e) {
        TrackEntry* from = e->mixingFrom;
        e->mixingFrom = e->mixingTo = nullptr;
        EndEntry(e);
        e = from;
    }
}

void AnimationState::ClearTracks() {
    for (int i = 0; i < TrackCount(); ++i) ClearTrack(i);
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks.size()) return nullptr;
    return tracks[static_cast<size_t>(track)];
}

void AnimationState::Update(float delta) {
    // Scaling comes before the clamp, so a negative or NaN product stops the tracks instead of
    // running them backwards.
    delta = SanitiseSeconds(delta * timeScale);
    for (int i = 0; i < TrackCount(); ++i) UpdateTrack(i, delta);
    // Listeners run after the loop, so they cannot change a track that is halfway through its
    // update.
    Drain();
}

void AnimationState::UpdateTrack(int track, float delta) {
    TrackEntry* cur = tracks[static_cast<size_t>(track)];
    if (!cur) return;
    float d = SanitiseSeconds(delta * cur->timeScale);
    if (cur->delay > 0) {
        cur->delay -= d;
        if (cur->delay > 0) return;
        // The rest of the step still counts: a delay of 0.1 and a step of 0.25 move the clock by
        // 0.15.
        d = -cur->delay;
        cur->delay = 0;
    }
    // The start of the tested interval is excluded, so -1 is what lets the first update raise
    // events at time 0.
    const float from = cur->played ? cur->trackTime : -1.f;
    cur->trackTime = std::min(cur->trackTime + d, TrackEntry::Forever);
    cur->played = true;
    QueueTimedEvents(cur, from);
    if (TrackEntry* out = cur->mixingFrom) {
        out->trackTime = std::min(out->trackTime + SanitiseSeconds(delta * out->timeScale), TrackEntry::Forever);
        out->played = true;
        // The mix follows the state's delta, so the entry's own time scale does not stretch it.
        cur->mixTime += delta;
    }

    if (TrackEntry* next = cur->next; next && cur->trackTime >= next->delay) {
        const float overshoot = cur->trackTime - next->delay;
        cur->next = nullptr;
        // Until now this was a point on the old entry's clock. Left in place, the next update
        // would count it down as a fresh start delay.
        next->delay = 0;
        SetCurrent(track, next, true);
        // A start due at 2.0 and reached at 2.05 puts the new entry at 0.05. It is not marked as
        // played, so the following update still raises its events from time 0, this stretch
        // included.
        next->trackTime = overshoot;
        cur = next;
    } else if (!cur->mixingFrom && cur->trackTime >= cur->trackEnd) {
        // Reached only when nothing is mixing out: an entry past its track end stays until its
        // outgoing entry has been ended.
        tracks[static_cast<size_t>(track)] = nullptr;
        DisposeNext(cur);
        EndEntry(cur);
        return;
    }

    if (TrackEntry* out = cur->mixingFrom; out && cur->MixAlpha() >= 1) {
        cur->mixingFrom = nullptr;
        out->mixingTo = nullptr;
        EndEntry(out);
    }
}

// Covers the interval (from, to], so a time that closes one update is not raised again by the
// next.
void AnimationState::QueueTimedEvents(TrackEntry* e, float from) {
    const float to = e->trackTime;
    const SkeletalAnimation& a = *e->animation;
    const double d = a.Duration;
    if (d <= 0) {
        // With no length there is no end to cross, so completion is reported once, on the first
        // update.
        if (from < 0) Queue(Kind::Complete, e);
        return;
    }
    if (!e->loop) {
        for (const SkeletonEventData& ev : a.Events)
            if (ev.Time > from && ev.Time <= to) Queue(Kind::Event, e, &ev);
        if (from < d && to >= d) Queue(Kind::Complete, e);
        return;
    }
    // Loop k covers [k * d, (k + 1) * d]; doubles keep k exact far beyond any session.
    const double first = from < 0 ? 0 : std::floor(from / d);
    const double last = std::min(std::floor(to / d), first + MaxLoopsPerUpdate);
    // With a duration of 2, from 1.5 and to 4.2, k runs from 0 to 2 and completes are queued at 2
    // and 4. An event at time 0 of a loop follows the complete of the loop before it. The cap on
    // last bounds the work when a tiny duration meets a large step.
    for (double k = first; k <= last; ++k) {
        const double base = k * d;
        for (const SkeletonEventData& ev : a.Events) {
            const double t = base + ev.Time;
            if (t > from && t <= to) Queue(Kind::Event, e, &ev);
        }
        const double end = base + d;
        if (end > from && end <= to) Queue(Kind::Complete, e);
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    skeleton.SetToSetupPose();
    const int bones = static_cast<int>(data->Bones().size());
    for (const TrackEntry* cur : tracks) {
        if (!cur || cur->delay > 0) continue;
        const TrackEntry* out = cur->mixingFrom;
        const float w = out ? out->Weight() : 0.f;
        for (int b = 0; b < bones; ++b) {
            // Holds what lower tracks have written so far, or 0. An animation without a timeline
            // for this bone returns it unchanged, which is how higher tracks layer over lower ones
            // and how the empty animation fades out.
            const float base = skeleton.BoneRotation(b);
            const float in = cur->animation->Rotation(b, cur->AnimationTime(), base);
            if (!out) {
                skeleton.SetBoneRotation(b, in);
                continue;
            }
            const float old = out->animation->Rotation(b, out->AnimationTime(), base);
            // With w = 0.25, old = 40 and in = 80 the bone gets 10 + 60 = 70 degrees.
            skeleton.SetBoneRotation(b, old * w + in * (1 - w));
        }
    }
}

void AnimationState::Queue(Kind kind, TrackEntry* entry, const SkeletonEventData* event) {
    queue.push_back({kind, entry, event});
}

void AnimationState::Drain() {
    if (draining) return;  // the outer drain reaches what a listener queued
    draining = true;
    size_t i = 0;
    try {
        for (; i < queue.size(); ++i) {
            // Copied, and the size is read again on each pass, because a listener may queue more
            // and move the vector's storage.
            const Pending p = queue[i];
            TrackEntry& e = *p.entry;
            switch (p.kind) {
                case Kind::Start: e.Start.Invoke(e); break;
                case Kind::Interrupt: e.Interrupt.Invoke(e); break;
                case Kind::End: e.End.Invoke(e); break;
                case Kind::Complete: e.Complete.Invoke(e); break;
                case Kind::Event: e.EventRaised.Invoke(e, *p.event); break;
                case Kind::Dispose:
                    e.Dispose.Invoke(e);
                    // Must follow the dispose listeners, which still see the entry's contents;
                    // after the reset NewEntry can hand it out again.
                    e = TrackEntry();
                    freeEntries.push_back(&e);
                    break;
            }
        }
    } catch (...) {
        // The rest stays queued for the next call; the throwing listener's event is spent.
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(i + 1));
        draining = false;
        throw;
    }
    queue.clear();
    draining = false;
}

}  // namespace zorvan::engine
