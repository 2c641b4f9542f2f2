/*
 * Builds a skeleton and its animation state from shared data, then steps and poses them each
 * frame.
 */
#include "engine/skeleton/SkeletonPlayer.h"

#include "engine/core/Time.h"

namespace zorvan::engine {

SkeletonPlayer::SkeletonPlayer(const SkeletonPlayer& other) : Component(other) { Initialize(other.data); }

void SkeletonPlayer::Initialize(std::shared_ptr<const SkeletonData> d) {
    data = std::move(d);
    state.reset();
    skeleton.reset();
    if (!data) return;
    skeleton = std::make_unique<Skeleton>(data);
    state = std::make_unique<AnimationState>(data);
}

void SkeletonPlayer::Advance(float delta) {
    if (!state) return;
    // Update runs before Apply, so the pose shows the time after this step.
    state->Update(delta);
    state->Apply(*skeleton);
}

void SkeletonPlayer::Update() { Advance(Time::DeltaTime()); }

}  // namespace zorvan::engine
