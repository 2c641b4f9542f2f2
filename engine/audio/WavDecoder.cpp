/*
 * Turns the bytes of a RIFF/WAVE file into an AudioClip of float samples, and writes float samples
 * back out as 16-bit WAVE bytes. Load reads a whole file into memory and hands it to Decode, which
 * walks the chunks, has ReadFormat check the fmt chunk, and converts the first data chunk with
 * Sample. The fmt chunk must come before the data chunk, because Sample and the frame arithmetic
 * rely on the limits ReadFormat enforces.
 */
#include "engine/audio/WavDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorvan::engine::WavDecoder {
namespace {

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
// Larger files are not sound effects; refusing them keeps a corrupt size from allocating wildly.
constexpr uint32_t MaxDataBytes = 256u << 20;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The casts come before the shifts because a top byte of 0x80 or more, shifted left by 24, does
// not fit in a signed int.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

[[noreturn]] void Fail(const std::string& name, const std::string& why) {
    throw std::invalid_argument("wav \"" + name + "\": " + why);
}

// Once ReadFormat has returned it, tag is either 1 or 3 and blockAlign is the non-zero byte size
// of one frame, that is, one sample for each channel.
struct Format {
    uint16_t tag = 0;
    int channels = 0;
    int frequency = 0;
    int bits = 0;
    int blockAlign = 0;
};

// Reads bits / 8 bytes at p without a bounds check; Decode sizes its loop so that they lie inside
// the chunk.
float Sample(const uint8_t* p, const Format& f) {
    if (f.tag == FormatFloat) {
        float v;
        std::memcpy(&v, p, 4);
        // NaN and infinity become silence, since clamp would let a NaN through.
        return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
    }
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives 127/128.
            return (static_cast<int>(p[0]) - 128) / 128.f;
        case 16:
            return static_cast<int16_t>(U16(p)) / 32768.f;
        case 24: {
            // The three bytes go into the top of the word so that their sign bit lands on bit 31:
            // bytes 00 00 40 make 0x40000000, which is 0.5, and 00 00 80 gives -1.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24);
            return static_cast<float>(v / 2147483648.0);
        }
        default:
            return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
}

Format ReadFormat(const uint8_t* p, uint32_t size, const std::string& name) {
    if (size < 16) Fail(name, "fmt chunk of " + std::to_string(size) + " bytes is too short");
    Format f;
    f.tag = U16(p);
    f.channels = U16(p + 2);
    // Capped before the cast so that a huge rate stays positive and is not taken for a negative
    // one by the range check.
    f.frequency = static_cast<int>(std::min<uint32_t>(U32(p + 4), 0x7fffffff));
    f.blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    if (f.tag == FormatExtensible) {
        // 40 bytes cover the 16 common ones, 8 of extension fields and the 16-byte sub-format at
        // offset 24.
        if (size < 40) Fail(name, "extensible fmt chunk of " + std::to_string(size) + " bytes is too short");
        f.tag = U16(p + 24);  // the sub-format GUID starts with the plain format tag
    }
    if (f.tag != FormatPcm && f.tag != FormatFloat)
        Fail(name, "format " + std::to_string(f.tag) + " is not PCM or float");
    bool bitsOk = f.tag == FormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk) Fail(name, std::to_string(f.bits) + " bits per sample are not supported");
    if (f.channels < 1 || f.channels > AudioClip::MaxChannels)
        Fail(name, std::to_string(f.channels) + " channels are not supported");
    if (f.frequency < 1 || f.frequency > AudioClip::MaxFrequency)
        Fail(name, "sample rate " + std::to_string(f.frequency) + " Hz is not supported");
    // Stereo at 16 bits must give 2 * 16 / 8 = 4. Passing this test also makes blockAlign
    // non-zero, which Decode needs for its modulo.
    if (f.blockAlign != f.channels * f.bits / 8)
        Fail(name, "block align " + std::to_string(f.blockAlign) + " does not match the channels and bits");
    return f;
}

}  // namespace

std::shared_ptr<AudioClip> Decode(std::span<const uint8_t> bytes, std::string name) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        Fail(name, "not a RIFF/WAVE file");
    const uint8_t* p = bytes.data() + 12;
    const uint8_t* end = bytes.data() + bytes.size();
    Format format;
    bool haveFormat = false;
    while (end - p >= 8) {
        uint32_t size = U32(p + 4);
        const uint8_t* body = p + 8;
        // Compares lengths rather than forming body + size first, which could point far outside
        // the buffer.
        if (static_cast<uint64_t>(size) > static_cast<uint64_t>(end - body))
            Fail(name, "chunk \"" + std::string(reinterpret_cast<const char*>(p), 4) + "\" runs past the end");
        if (std::memcmp(p, "fmt ", 4) == 0) {
            format = ReadFormat(body, size, name);
            haveFormat = true;
        } else if (std::memcmp(p, "data", 4) == 0) {
            if (!haveFormat) Fail(name, "data chunk before the fmt chunk");
            if (size > MaxDataBytes) Fail(name, "data chunk of " + std::to_string(size) + " bytes is too large");
            if (size % static_cast<uint32_t>(format.blockAlign) != 0)
                Fail(name, "data chunk of " + std::to_string(size) + " bytes is not a whole number of frames");
            int width = format.bits / 8;
            // One float for each channel of each frame, still interleaved: 8 bytes of 16-bit
            // stereo are 2 frames and 4 samples.
            std::vector<float> samples(size / static_cast<uint32_t>(width));
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = Sample(body + i * width, format);
            return AudioClip::Create(std::move(name), std::move(samples), format.channels, format.frequency);
        }
        p = body + size + (size & 1);  // chunks are padded to even sizes
        if (p > end) break;
    }
    Fail(name, haveFormat ? "no data chunk" : "no fmt chunk");
}

std::shared_ptr<AudioClip> Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open audio file " + path.string());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read audio file " + path.string());
    return Decode(bytes, path.stem().string());
}

// Builds the 44-byte header and then the samples, which are expected interleaved. Two bytes a
// sample keep the data chunk even, so it needs no pad byte.
std::vector<uint8_t> EncodePcm16(std::span<const float> samples, int channels, int frequency) {
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(FormatPcm, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(frequency), 4);
    put(static_cast<uint32_t>(frequency * channels * 2), 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (float s : samples) {
        float c = std::clamp(std::isfinite(s) ? s : 0.f, -1.f, 1.f);
        // Scaling by 32767 keeps both ends inside int16_t: 1 becomes 32767 and -1 becomes -32767.
        // Sample divides by 32768, so a full-scale value reads back slightly below 1.
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.f))), 2);
    }
    return out;
}

}  // namespace zorvan::engine::WavDecoder
