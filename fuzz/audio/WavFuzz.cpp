// The WAV reader on outside bytes: it refuses them with std::invalid_argument or gives a clip
// of whole frames whose samples all lie in [-1, 1].
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "engine/audio/WavDecoder.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto clip = zorvan::engine::WavDecoder::Decode(std::span<const uint8_t>(data, size), "fuzz");
        Require(clip->Channels() >= 1 && clip->Frequency() >= 1);
        Require(clip->Data().size() % static_cast<size_t>(clip->Channels()) == 0);
        Require(std::isfinite(clip->Length()) && clip->Length() >= 0);
        for (float s : clip->Data()) Require(s >= -1.f && s <= 1.f);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
