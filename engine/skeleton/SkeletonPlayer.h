#pragma once
// A component that plays a skeleton: each frame it advances its animation state by the
// frame's scaled time and poses the skeleton. SceneSkeleton draws in the world,
// UISkeleton inside a canvas; both behave alike here.
#include <memory>

#include "engine/core/Component.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"

namespace zorvan::engine {

class SkeletonPlayer : public Component {
public:
    SkeletonPlayer() = default;
    // A copy shows the same skeleton data from the setup pose, with no animation set.
    SkeletonPlayer(const SkeletonPlayer& other);

    // Replaces the skeleton and its state (no events for the old entries). Null clears.
    // Not from an entry's listener: the state is running then.
    void Initialize(std::shared_ptr<const SkeletonData> data);
    bool IsValid() const { return state != nullptr; }
    // Null until initialised.
    AnimationState* State() const { return state.get(); }
    Skeleton* GetSkeleton() const { return skeleton.get(); }

    // Advances by `delta` seconds, then applies the pose: what the frame does, on demand.
    void Advance(float delta);
    void Update() override;

private:
    std::shared_ptr<const SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<AnimationState> state;
};

class SceneSkeleton final : public SkeletonPlayer {
public:
    using SkeletonPlayer::SkeletonPlayer;
};

class UISkeleton final : public SkeletonPlayer {
public:
    using SkeletonPlayer::SkeletonPlayer;
};

}  // namespace zorvan::engine
