/*
 * Checks that WAV bytes decode to the right samples or are refused with a telling message, and
 * that an AudioSource follows game time. Wav builds a valid 16-bit file whose header takes 44
 * bytes, and the decoder tests patch that file at fixed offsets to get other formats and damaged
 * input. The AudioSource tests use a fixture with a 0.5 s clip and move the clock with Step, so
 * the expected positions follow from the steps taken.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/WavDecoder.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/TempDir.h"

using namespace zorvan::engine;

namespace {

std::vector<uint8_t> Wav(int frames, int channels = 1, int rate = 1000) {
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    // Samples alternate, so with two channels the left is -0.25 throughout and the right 0.5, and
    // swapped channels would show.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 2 ? 0.5f : -0.25f);
    return WavDecoder::EncodePcm16(samples, channels, rate);
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

class AudioSourceTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        clip = WavDecoder::Decode(Wav(500), "half");  // 0.5 s
        source = Node::Create("speaker")->AddComponent<AudioSource>();
    }
    // Holds the clip for the test; the source is handed only a raw pointer.
    std::shared_ptr<AudioClip> clip;
    AudioSource* source = nullptr;
};

}  // namespace

TEST(WavDecoder, ReadsPcm16WithItsLengthAndSamples) {
    auto clip = WavDecoder::Decode(Wav(2205, 2, 44100), "stereo");
    EXPECT_EQ(clip->Name(), "stereo");
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frequency(), 44100);
    EXPECT_EQ(clip->Samples(), 2205);
    EXPECT_NEAR(clip->Length(), 0.05f, 1e-6f);
    EXPECT_NEAR(clip->Data()[0], -0.25f, 1e-4f);
    EXPECT_NEAR(clip->Data()[1], 0.5f, 1e-4f);
}

TEST(WavDecoder, SkipsUnknownChunksAndReadsEightBitAndFloat) {
    // An odd-sized "LIST" chunk before fmt: padded to an even size.
    std::vector<uint8_t> b = Wav(4);
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 lies just behind "RIFF", the size and "WAVE", where the first chunk starts.
    b.insert(b.begin() + 12, list.begin(), list.end());
    EXPECT_EQ(WavDecoder::Decode(b, "list")->Samples(), 4);

    std::vector<uint8_t> eight = Wav(2);
    Put16(eight, 32, 1);  // block align
    Put16(eight, 34, 8);  // bits
    eight[40] = 2;        // data size 2 bytes: two 8-bit frames
    eight.resize(44 + 2);
    // 8-bit WAV samples are unsigned around 128: 255 becomes 127 / 128 and 0 becomes -1.
    eight[44] = 255, eight[45] = 0;
    auto c8 = WavDecoder::Decode(eight, "eight");
    EXPECT_NEAR(c8->Data()[0], 127 / 128.f, 1e-6f);
    EXPECT_NEAR(c8->Data()[1], -1.f, 1e-6f);

    std::vector<uint8_t> fl = Wav(2);
    // Format 3 is IEEE float, at 4 bytes a frame and 32 bits a sample; two frames need the 8 data
    // bytes set below.
    Put16(fl, 20, 3), Put16(fl, 32, 4), Put16(fl, 34, 32);
    fl[40] = 8;
    fl.resize(44 + 8);
    float values[2] = {0.75f, 9.f};  // out of range: clamped
    std::memcpy(fl.data() + 44, values, 8);
    auto cf = WavDecoder::Decode(fl, "float");
    EXPECT_FLOAT_EQ(cf->Data()[0], 0.75f);
    EXPECT_FLOAT_EQ(cf->Data()[1], 1.f);
}

TEST(WavDecoder, RefusesWhatIsNotAPlayableWav) {
    std::vector<uint8_t> good = Wav(10);
    auto with = [&](auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::string png = "\x89PNG\r\n\x1a\n0000";
    // Resizing to 36 bytes leaves just the RIFF header and the fmt chunk, hence no data; writing
    // "junk" over the fmt id means the data chunk is met with no fmt before it.
    std::vector<Case> cases = {
        {"not riff", std::vector<uint8_t>(png.begin(), png.end()), "not a RIFF/WAVE file"},
        {"empty", {}, "not a RIFF/WAVE file"},
        {"compressed", with([](auto& b) { Put16(b, 20, 2); }), "format 2 is not PCM or float"},
        {"12 bits", with([](auto& b) { Put16(b, 34, 12); }), "12 bits per sample are not supported"},
        {"no channels", with([](auto& b) { Put16(b, 22, 0); }), "0 channels are not supported"},
        {"bad align", with([](auto& b) { Put16(b, 32, 3); }), "block align 3 does not match"},
        {"truncated", with([](auto& b) { b.resize(b.size() - 4); }), "chunk \"data\" runs past the end"},
        {"odd data", with([](auto& b) {
             // Ten mono frames fill 20 bytes; 19 leaves half a frame. The low size byte is enough
             // for values below 256.
             b[40] = 19;
             b.resize(44 + 19);
         }),
         "not a whole number of frames"},
        {"no data", with([](auto& b) { b.resize(36); }), "no data chunk"},
        {"data first", with([](auto& b) { std::memcpy(b.data() + 12, "junk", 4); }), "data chunk before the fmt chunk"},
    };
    for (const Case& c : cases) {
        // Caught by hand rather than with EXPECT_THROW so that the message can be compared too.
        try {
            WavDecoder::Decode(c.bytes, "x");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(WavDecoder, LoadsFilesNamedByTheirStem) {
    zorvan::test::TempDir dir;
    std::vector<uint8_t> b = Wav(100);
    auto path = dir.Write("sfx/click.wav", std::string(b.begin(), b.end()));
    EXPECT_EQ(WavDecoder::Load(path)->Name(), "click");
    // A missing file and bad contents raise unrelated exception types, so callers can tell them
    // apart.
    EXPECT_THROW(WavDecoder::Load(dir / "missing.wav"), std::runtime_error);
    EXPECT_THROW(WavDecoder::Load(dir.Write("notes.wav", "hello")), std::invalid_argument);
}

TEST_F(AudioSourceTest, PlaysForTheClipLengthOnTheGameClockAndRestarts) {
    source->SetClip(clip.get());
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    Step(1, 0.3);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.3f, 1e-4f);
    source->Play();  // restarts from the beginning
    // Without the restart the position would be 0.6 s, past the end of the clip.
    Step(1, 0.3);
    EXPECT_TRUE(source->IsPlaying());
    Step(1, 0.25);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0.f);

    // Game time stops with the time scale: so does the sound.
    source->Play();
    Time::SetTimeScale(0);
    Step(10, 0.5);
    EXPECT_TRUE(source->IsPlaying());
    Time::SetTimeScale(1);
}

TEST_F(AudioSourceTest, LoopsPlaysOnAwakeAndStops) {
    source->SetClip(clip.get());
    source->SetLoop(true);
    source->Play();
    // 1.2 s is two full passes of 0.5 s and 0.2 s of the third.
    Step(1, 1.2);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.2f, 1e-3f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());

    Node* n = Node::Create("awake");
    // Kept inactive until the clip is set, so that activation is what starts it.
    n->SetActive(false);
    auto* s = n->AddComponent<AudioSource>();
    s->SetClip(clip.get());
    n->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
    s->SetPlayOnAwake(false);
    n->SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    n->SetActive(true);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipAndVolumeIsChecked) {
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(clip.get());
    source->Play();
    // Gives up the fixture's ownership while the source is playing; the source must notice and
    // report that it has stopped.
    clip.reset();  // the clip went away
    EXPECT_FALSE(source->IsPlaying());
    source->SetVolume(2);
    EXPECT_EQ(source->Volume(), 1.f);
    source->SetVolume(-1);
    EXPECT_EQ(source->Volume(), 0.f);
    // NaN has no nearest bound to clamp to, so it is refused.
    EXPECT_THROW(source->SetVolume(std::nanf("")), std::invalid_argument);
    // Three samples cannot be split evenly over two channels.
    EXPECT_THROW(AudioClip::Create("bad", {0.f, 0.f, 0.f}, 2, 100), std::invalid_argument);
}
