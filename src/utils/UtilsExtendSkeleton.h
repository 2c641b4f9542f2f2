#pragma once
// The few ways the game starts skeletal animations, so every call site behaves alike:
// one-shots end with their animation, loops never end by themselves, the Immediate forms
// switch without a cross-fade, and every start is posed at once (the player is advanced by
// 0 s) rather than on the next frame. An unknown animation name or a missing player gives
// null (logged for the name). playIndex is the track.
#include <functional>
#include <string>
#include <string_view>

#include "engine/skeleton/SkeletonPlayer.h"
#include "engine/skeleton/TrackEntry.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::UtilsExtend {

using engine::SkeletonPlayer;
using engine::TrackEntry;
using engine::UISkeleton;

TrackEntry* Play(SkeletonPlayer* roleCtrl, std::string_view animationName, std::function<void()> endCall = {},
                 int playIndex = 0);
TrackEntry* PlayImmediate(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex = 0);
TrackEntry* PlayImmediateLoop(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex = 0);
TrackEntry* PlayLoop(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex = 0);
// Queued after the track's current entry, starting when it completes.
TrackEntry* PlayDelay(SkeletonPlayer* roleCtrl, std::string_view animationName, std::function<void()> endCall = {},
                      int playIndex = 0);
TrackEntry* PlayLoopDelay(SkeletonPlayer* roleCtrl, std::string_view animationName, int playIndex = 0);
// Mixes the track out to the setup pose over duration seconds.
TrackEntry* PlaySetEmpty(UISkeleton* roleCtrl, float duration, int playIndex = 0);
TrackEntry* PlayAddEmpty(UISkeleton* roleCtrl, float duration, float delay, int playIndex = 0);

// Each runs action once, at the entry's next such event, then unsubscribes.
void OnStart(TrackEntry* entry, std::function<void()> action);
void OnInterrupt(TrackEntry* entry, std::function<void()> action);
void OnEnd(TrackEntry* entry, std::function<void()> action);
// Complete comes at the end of every loop; the action runs at the first.
void OnComplete(TrackEntry* entry, std::function<void()> action);
void OnDispose(TrackEntry* entry, std::function<void()> action);

// The animation on the track, or "" when the track is empty or mixing out to empty.
std::string AnimationName(UISkeleton* g, int index);
// Tweens the skeleton's alpha; owned by the player, so destroying it ends the fade.
UIAnimationHandle DoFade(SkeletonPlayer* animation, float endVal, float duration);

}  // namespace zorvan::UtilsExtend
