/*
 * Refuses malformed sample data before a clip exists: Create checks its arguments in order and
 * then moves the samples into the constructor, which checks nothing itself.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace zorvan::engine {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency) {
    // Comes first because the channel count is the divisor in the frame check below and in
    // Samples().
    if (channels < 1 || channels > MaxChannels)
        throw std::invalid_argument("audio clip: channel count " + std::to_string(channels) + " outside 1.." +
                                    std::to_string(MaxChannels));
    if (frequency < 1 || frequency > MaxFrequency)
        throw std::invalid_argument("audio clip: frequency " + std::to_string(frequency) + " Hz outside 1.." +
                                    std::to_string(MaxFrequency));
    // With 2 channels, 5 samples leave a remainder of 1 and are refused; 0 samples pass and give a
    // clip of length 0.
    if (samples.size() % static_cast<size_t>(channels) != 0)
        throw std::invalid_argument("audio clip: " + std::to_string(samples.size()) +
                                    " samples are not a whole number of " + std::to_string(channels) +
                                    "-channel frames");
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels_, int frequency_)
    : Object(std::move(name)), data(std::move(samples)), channels(channels_), frequency(frequency_) {}

}  // namespace zorvan::engine
