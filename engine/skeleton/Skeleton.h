#pragma once
// One posed instance of a skeleton: the bone rotations the animation state last applied and
// the slot colour, whose alpha fades the whole skeleton.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/skeleton/SkeletonData.h"

namespace zorvan::engine {

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& Data() const { return *data; }
    // Degrees; 0 for the setup pose. Throws std::out_of_range for a bone that does not exist.
    float BoneRotation(int bone) const;
    float BoneRotation(std::string_view bone) const;
    void SetBoneRotation(int bone, float degrees);
    void SetToSetupPose();

    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }
    float A() const { return color.a; }
    void SetA(float alpha) { color.a = alpha; }

private:
    std::shared_ptr<const SkeletonData> data;
    std::vector<float> rotations;
    Color color;
};

}  // namespace zorvan::engine
