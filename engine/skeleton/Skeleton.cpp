/*
 * Stores one rotation per bone, in the order of the skeleton data's bone list, so an index found
 * there is valid here. AnimationState::Apply resets the rotations and then writes them bone by
 * bone.
 */
#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zorvan::engine {

// The data must not be null, as it is read at once. The other members read it through the member,
// since the parameter has been moved from.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> d)
    : data(std::move(d)), rotations(data->Bones().size(), 0.f), color(data->SlotColor()) {}

float Skeleton::BoneRotation(int bone) const {
    if (bone < 0 || static_cast<size_t>(bone) >= rotations.size())
        throw std::out_of_range("no bone " + std::to_string(bone));
    return rotations[static_cast<size_t>(bone)];
}

// Searches the bone list by name on each call; the index overload avoids that cost.
float Skeleton::BoneRotation(std::string_view bone) const {
    const auto& bones = data->Bones();
    auto it = std::find(bones.begin(), bones.end(), bone);
    if (it == bones.end()) throw std::out_of_range("no bone \"" + std::string(bone) + "\"");
    return rotations[static_cast<size_t>(it - bones.begin())];
}

void Skeleton::SetBoneRotation(int bone, float degrees) {
    if (bone < 0 || static_cast<size_t>(bone) >= rotations.size())
        throw std::out_of_range("no bone " + std::to_string(bone));
    rotations[static_cast<size_t>(bone)] = degrees;
}

void Skeleton::SetToSetupPose() { std::fill(rotations.begin(), rotations.end(), 0.f); }

}  // namespace zorvan::engine
