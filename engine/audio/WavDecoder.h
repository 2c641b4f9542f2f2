#pragma once
// Reads RIFF/WAVE files: integer PCM of 8, 16, 24 or 32 bits and 32-bit float, any chunk order,
// unknown chunks skipped. Everything else is refused with std::invalid_argument naming the
// problem; a short data chunk is refused rather than played cut.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace zorvan::engine::WavDecoder {

std::shared_ptr<AudioClip> Decode(std::span<const uint8_t> bytes, std::string name);
// Also throws std::runtime_error when the file cannot be read. The clip is named after the
// file's stem.
std::shared_ptr<AudioClip> Load(const std::filesystem::path& path);

// 16-bit PCM bytes of a clip (tests and tools write fixtures with it).
std::vector<uint8_t> EncodePcm16(std::span<const float> samples, int channels, int frequency);

}  // namespace zorvan::engine::WavDecoder
