#pragma once
// What a skeleton file describes: bones, animations (duration, timed events, bone rotation
// keys) and the slot colour. Shared, read-only, by every player of that skeleton.
//
// File form (JSON):
//   {"defaultMix": 0.2, "color": [r, g, b, a],
//    "bones": ["root", "arm"],
//    "animations": [{"name": "walk", "duration": 1.0,
//                    "events": [{"name": "step", "time": 0.5}],
//                    "rotate": {"arm": [[0, 0], [0.5, 90], [1, 0]]}}]}
// Every member but "animations" is optional. Keys are [time, degrees], linear between keys.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"

namespace zorvan::engine {

struct SkeletonEventData {
    std::string Name;
    float Time = 0;
};

struct RotateKey {
    float Time = 0;
    float Degrees = 0;
};

struct BoneTimeline {
    int Bone = 0;
    std::vector<RotateKey> Keys;  // sorted by time
};

struct SkeletalAnimation {
    std::string Name;
    float Duration = 0;
    std::vector<SkeletonEventData> Events;  // sorted by time
    std::vector<BoneTimeline> Timelines;

    // The rotation of `bone` at `time`, or `base` when this animation does not key it.
    float Rotation(int bone, float time, float base) const;
};

class SkeletonData {
public:
    // Limits on what a file may declare; anything larger is refused as malformed.
    static constexpr size_t MaxBones = 256;
    static constexpr size_t MaxAnimations = 1024;
    static constexpr size_t MaxKeys = 4096;
    static constexpr float MaxDuration = 3600;

    // Throws std::invalid_argument naming what is wrong: malformed or truncated JSON, a
    // missing or duplicate name, a negative, non-finite or too-large time, an unknown bone.
    static std::shared_ptr<const SkeletonData> Parse(std::string_view json);
    // Parse of the file's text; std::runtime_error when it cannot be read.
    static std::shared_ptr<const SkeletonData> Load(const std::filesystem::path& file);

    const std::vector<std::string>& Bones() const { return bones; }
    const std::vector<SkeletalAnimation>& Animations() const { return animations; }
    const SkeletalAnimation* FindAnimation(std::string_view name) const;
    Color SlotColor() const { return color; }
    // Mix duration of a set or queued animation unless the entry says otherwise.
    float DefaultMix() const { return defaultMix; }

    // The animation of the empty entries: no keys, duration 0.
    static const SkeletalAnimation& Empty();

private:
    std::vector<std::string> bones;
    std::vector<SkeletalAnimation> animations;
    Color color{1, 1, 1, 1};
    float defaultMix = 0.2f;
};

}  // namespace zorvan::engine
