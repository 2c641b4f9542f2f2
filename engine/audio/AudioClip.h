#pragma once
// Decoded sound: interleaved float samples in [-1, 1]. Nothing here plays to a device; sources
// need the length for their timing, and a backend would read the samples.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace zorvan::engine {

class AudioClip final : public Object {
public:
    static constexpr int MaxChannels = 16;
    static constexpr int MaxFrequency = 384000;

    // Throws std::invalid_argument for channels outside [1, MaxChannels], a frequency outside
    // [1, MaxFrequency] or a sample count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels, int frequency);

    int Channels() const { return channels; }
    int Frequency() const { return frequency; }
    // Sample frames (one sample per channel each).
    int64_t Samples() const { return static_cast<int64_t>(data.size()) / channels; }
    // Seconds.
    float Length() const { return static_cast<float>(static_cast<double>(Samples()) / frequency); }
    const std::vector<float>& Data() const { return data; }

    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);

private:
    std::vector<float> data;
    int channels;
    int frequency;
};

}  // namespace zorvan::engine
