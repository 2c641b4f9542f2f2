/*
 * Starts, queues, empties and fades skeletal animations and hooks one-time callbacks to their
 * events. The non-empty Play forms differ only in the arguments they pass to Begin, which places
 * the entry on the track, sets its end and mix, subscribes the end callback and then poses the
 * skeleton. The On functions share Once in the same way, picking the event by member pointer. They
 * take the entry that a start returns and ignore null, so the result of a failed start can be
 * passed straight on.
 */
#include "src/utils/UtilsExtendSkeleton.h"

#include <memory>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "src/tween/UIAnimationExtensions.h"

namespace zorvan::UtilsExtend {
namespace {

enum class Start { Set, Queue };
enum class Mix { Default, None };

// One place for every Play row: how the entry is placed, whether it loops, its mix, its end
// callback, and the pose applied at once.
TrackEntry* Begin(SkeletonPlayer* player, std::string_view name, int track, Start start, bool loop, Mix mix,
                  std::function<void()> endCall) {
    if (!player || !player->State()) return nullptr;
    TrackEntry* e;
    try {
        e = start == Start::Set ? player->State()->SetAnimation(track, name, loop)
                                : player->State()->AddAnimation(track, name, loop, 0);
    } catch (const std::invalid_argument& ex) {
        engine::Log::Error(ex.what());
        return nullptr;
    }
    // A one-shot of 2 s gets track end 2, which lets its End event come without another animation
    // replacing it.
    e->SetTrackEnd(loop ? TrackEntry::Forever : e->Animation().Duration);
    if (mix == Mix::None) {
        e->SetMixDuration(0);
        e->SetMixDelay(0);
    }
    // The token is dropped, so the callback stays subscribed. It is added before the advance
    // below, so an End raised by that call is not missed.
    if (endCall) e->End.Add([call = std::move(endCall)](TrackEntry&) { call(); });
    player->Advance(0);
    return e;
}

void Once(TrackEntry* entry, TrackEntry::Listener TrackEntry::*event, std::function<void()> action) {
    if (!entry) return;
    TrackEntry::Listener* listener = &(entry->*event);
    // The callback needs its own token to unsubscribe, yet Add returns that token only after the
    // callback exists. A shared cell, 0 until Add returns, lets the copy inside the callback see
    // the final value.
    auto token = std::make_shared<TrackEntry::Listener::Token>(0);
    *token = listener->Add([listener, token, action = std::move(action)](TrackEntry&) {
        listener->Remove(*token);
        if (action) action();
    });
}

}  // namespace

TrackEntry* Play(SkeletonPlayer* roleCtrl, std::string_view animationName, std::function<void()> endCall, int playIndex) {
    return Begin(roleCtrl, animationName, playIndex, Start::Set, false, Mix::Default, std::move(endCall));
}

TrackEntry* PlayImmediate(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex) {
    return Begin(roleCtrl, animationName, playIndex, Start::Set, false, Mix::None, {});
}

TrackEntry* PlayImmediateLoop(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex) {
    return Begin(roleCtrl, animationName, playIndex, Start::Set, true, Mix::None, {});
}

TrackEntry* PlayLoop(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex) {
    return Begin(roleCtrl, animationName, playIndex, Start::Set, true, Mix::Default, {});
}

TrackEntry* PlayDelay(SkeletonPlayer* roleCtrl, std::string_view animationName, std::function<void()> endCall,
                      int playIndex) {
    // The callback goes to the queued entry, so it reports the end of this animation, not of the
    // one playing now.
    return Begin(roleCtrl, animationName, playIndex, Start::Queue, false, Mix::Default, std::move(endCall));
}

TrackEntry* PlayLoopDelay(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex) {
    return Begin(roleCtrl, animationName, playIndex, Start::Queue, true, Mix::Default, {});
}

// Talks to the state directly and not through Begin, so no track end is set and no zero advance
// applies the pose here.
TrackEntry* PlaySetEmpty(UISkeleton* roleCtrl, float duration, int playIndex) {
    if (!roleCtrl || !roleCtrl->State()) return nullptr;
    try {
        return roleCtrl->State()->SetEmptyAnimation(playIndex, duration);
    } catch (const std::invalid_argument& ex) {
        engine::Log::Error(ex.what());
        return nullptr;
    }
}

TrackEntry* PlayAddEmpty(UISkeleton* roleCtrl, float duration, float delay, int playIndex) {
    if (!roleCtrl || !roleCtrl->State()) return nullptr;
    try {
        return roleCtrl->State()->AddEmptyAnimation(playIndex, duration, delay);
    } catch (const std::invalid_argument& ex) {
        engine::Log::Error(ex.what());
        return nullptr;
    }
}

void OnStart(TrackEntry* entry, std::function<void()> action) { Once(entry, &TrackEntry::Start, std::move(action)); }
void OnInterrupt(TrackEntry* entry, std::function<void()> action) {
    Once(entry, &TrackEntry::Interrupt, std::move(action));
}
void OnEnd(TrackEntry* entry, std::function<void()> action) { Once(entry, &TrackEntry::End, std::move(action)); }
void OnComplete(TrackEntry* entry, std::function<void()> action) {
    Once(entry, &TrackEntry::Complete, std::move(action));
}
void OnDispose(TrackEntry* entry, std::function<void()> action) {
    Once(entry, &TrackEntry::Dispose, std::move(action));
}

std::string AnimationName(UISkeleton* g, int index) {
    if (!g || !g->State()) return {};
    const TrackEntry* e = g->State()->GetCurrent(index);
    if (!e || e->IsEmptyAnimation()) return {};
    return e->Animation().Name;
}

// The fade starts at the skeleton's present alpha. Both the player and its skeleton are looked up
// again at each step, since either may be gone by then.
UIAnimationHandle DoFade(SkeletonPlayer* animation, float endVal, float duration) {
    if (!animation || !animation->GetSkeleton()) return {};
    const engine::Ref<SkeletonPlayer> player(animation);
    return UIAnimationExtensions::UIValueTo(
        animation->GetSkeleton()->A(), endVal, duration,
        [player](float a) {
            if (SkeletonPlayer* p = player.Get(); p && p->GetSkeleton()) p->GetSkeleton()->SetA(a);
        },
        animation);
}

}  // namespace zorvan::UtilsExtend
