// The two readers of animation data on any text: skeleton files and keyframe tracks. Each
// either refuses the text with std::invalid_argument or gives data that plays: every
// animation set, queued and mixed on a state, updated and posed, without a fault.
// The first byte picks the reader (even: skeleton, odd: tracks).
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "engine/skeleton/AnimationState.h"
#include "src/tween/McpUiAnimator.h"

using namespace zorvan;

namespace {

void PlaySkeleton(std::string_view text) {
    std::shared_ptr<const engine::SkeletonData> data;
    try {
        data = engine::SkeletonData::Parse(text);
    } catch (const std::invalid_argument&) {
        return;
    }
    engine::AnimationState state(data);
    engine::Skeleton skeleton(data);
    int track = 0;
    for (const engine::SkeletalAnimation& a : data->Animations()) {
        state.SetAnimation(track % 3, a.Name, track % 2 == 0);
        state.AddAnimation(track % 3, a.Name, false, 0);
        state.Update(0.37f);
        state.Apply(skeleton);
        ++track;
    }
    state.SetEmptyAnimation(0, 0.1f);
    for (int i = 0; i < 4; ++i) {
        state.Update(1.7f);
        state.Apply(skeleton);
    }
}

void ReadTracks(std::string_view text) {
    try {
        for (const McpUiAnimator::Track& t : McpUiAnimator::ParseTracks(text))
            if (t.keyframes.size() > McpUiAnimator::MaxKeyframes) std::abort();
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) PlaySkeleton(text);
    else ReadTracks(text);
    return 0;
}
