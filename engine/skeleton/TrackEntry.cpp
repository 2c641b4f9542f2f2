/*
 * Turns an entry's clocks into its weight in the pose and its time within the animation.
 */
#include "engine/skeleton/TrackEntry.h"

#include <algorithm>
#include <cmath>

namespace zorvan::engine {

float TrackEntry::MixAlpha() const {
    const float t = mixTime - mixDelay;
    if (mixDuration <= 0) return t >= 0 ? 1.f : 0.f;
    return std::clamp(t / mixDuration, 0.f, 1.f);
}

float TrackEntry::Weight() const {
    // Checked first, so an entry still mixing in while being replaced only falls: successor alpha
    // 0.25 gives 0.75.
    if (mixingTo) return 1.f - mixingTo->MixAlpha();
    if (mixingFrom) return MixAlpha();
    return 1.f;
}

float TrackEntry::AnimationTime() const {
    const float duration = animation->Duration;
    if (duration <= 0) return 0;
    const float t = std::max(trackTime, 0.f);
    return loop ? std::fmod(t, duration) : std::min(t, duration);
}

}  // namespace zorvan::engine
