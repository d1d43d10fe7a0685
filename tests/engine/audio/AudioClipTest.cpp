/*
 * Follows a sound from raw file bytes to a playing source. The decoders turn bytes into samples or
 * refuse them with an error text; above them the asset database turns a file name into a clip, and
 * a file that fails there still gives a clip, only a silent one, with one logged error. WAV input
 * is built in memory by the helpers, while the OGG test reads a real asset. The loading tests
 * write their files first and create the world afterwards, because the world indexes the folder
 * when it is created.
 */
#include "engine/audio/AudioClip.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Engine::AudioClip;
using Engine::AudioClipData;
using Engine::LogLevel;

// A sine wave with a peak of 0.8, so 16-bit encoding never has to clip it. The count covers all
// channels together: 1000 stereo frames need 2000 values.
std::vector<float> Ramp(size_t n) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = std::sin(float(i) * 0.05f) * 0.8f;
    return s;
}

TEST(WavDecoder, ReadsBackWhatWasWrittenInMonoAndStereo) {
    for (int channels : {1, 2}) {
        const std::vector<float> in = Ramp(1000 * static_cast<size_t>(channels));
        AudioClipData out;
        std::string error;
        ASSERT_TRUE(Engine::DecodeWav(Engine::EncodeWav16(in, channels, 22050), out, error)) << error;
        EXPECT_EQ(out.channels, channels);
        EXPECT_EQ(out.frequency, 22050);
        EXPECT_EQ(out.frames, 1000);
        // The tolerance is about two steps of a 16-bit sample (1/32768 each). Comparing value by
        // value also checks that the interleaved channels keep their order.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out.samples[i], in[i], 1.0 / 16000) << i;
    }
}

// A WAV file of `bits` per sample and format tag `format` around raw sample bytes.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                         bool withFmt = true, bool withData = true) {
    // The RIFF size stays 0, so the tests that expect success rely on the decoder not insisting on
    // it.
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // WAV numbers are little-endian, so the lowest byte goes first.
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&b](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    if (withFmt) {
        b.insert(b.end(), {'f', 'm', 't', ' '});
        u32(16);
        u16(uint16_t(format));
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        // Bytes per second, then bytes per frame: mono 24-bit at 8000 Hz gives 24000 and 3.
        u32(uint32_t(rate * channels * bits / 8));
        u16(uint16_t(channels * bits / 8));
        u16(uint16_t(bits));
    }
    if (withData) {
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        // The size comes from the data itself, so an empty vector makes a valid chunk with no
        // samples, a different case from having no chunk.
        u32(uint32_t(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

TEST(WavDecoder, ReadsEightBitTwentyFourBitAndFloatSamples) {
    // All three decodes write into this one object, so each has to replace the earlier samples
    // rather than append to them.
    AudioClipData out;
    std::string error;
    // 8-bit samples are unsigned with silence at 128: 255 becomes 127/128 and 0 becomes -1.
    ASSERT_TRUE(Engine::DecodeWav(Wav(1, 1, 8000, 8, {128, 255, 0}), out, error)) << error;
    EXPECT_NEAR(out.samples[0], 0.0f, 1e-6);
    EXPECT_NEAR(out.samples[1], 127.0f / 128, 1e-6);
    EXPECT_NEAR(out.samples[2], -1.0f, 1e-6);
    // 24-bit samples are signed, lowest byte first: 0x400000 is half of 0x800000, so 0.5, and
    // 0xC00000 is the same distance below zero.
    ASSERT_TRUE(Engine::DecodeWav(Wav(1, 1, 8000, 24, {0, 0, 0x40, 0, 0, 0xC0}), out, error)) << error;
    EXPECT_NEAR(out.samples[0], 0.5f, 1e-6);
    EXPECT_NEAR(out.samples[1], -0.5f, 1e-6);
    float f[2] = {0.25f, -0.75f};
    std::vector<uint8_t> raw(8);
    std::memcpy(raw.data(), f, 8);
    // Format tag 3 means floating point. Eight bytes at 4 per sample and two channels are one
    // frame, so index 1 is its right channel.
    ASSERT_TRUE(Engine::DecodeWav(Wav(3, 2, 44100, 32, raw), out, error)) << error;
    EXPECT_EQ(out.frames, 1);
    EXPECT_FLOAT_EQ(out.samples[1], -0.75f);
}

TEST(WavDecoder, RefusesWhatIsNotAPlayableWav) {
    // Four bytes, which is two 16-bit mono samples.
    const std::vector<uint8_t> two = {0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Each file is wrong in the one respect its label names, so the expected text shows which
    // check refused it. The three-channel case, for example, has 12 bytes, exactly two whole
    // frames.
    const Case cases[] = {
        {"empty", {}, "is not a WAV file"},
        {"text", std::vector<uint8_t>(40, 'x'), "is not a WAV file"},
        {"no format", Wav(1, 1, 8000, 16, two, false), "has no format chunk"},
        {"no data", Wav(1, 1, 8000, 16, two, true, false), "has no data chunk"},
        {"three channels", Wav(1, 3, 8000, 16, std::vector<uint8_t>(12)), "3 channels"},
        {"compressed", Wav(2, 1, 8000, 4, two), "unsupported sample format"},
        {"no samples", Wav(1, 1, 8000, 16, {}), "holds no samples"},
    };
    for (const Case& c : cases) {
        AudioClipData out;
        std::string error;
        EXPECT_FALSE(Engine::DecodeWav(c.bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(OggDecoder, DecodesTheGeneratedMusicAndRefusesGarbage) {
    std::ifstream f(Testing::TestWorld::AssetsDir() / "sounds/background_music.ogg", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as empty; stopping here also keeps the 200-byte cut
    // below within range.
    ASSERT_GT(bytes.size(), 1000u);
    AudioClipData out;
    std::string error;
    ASSERT_TRUE(Engine::DecodeOggVorbis(bytes, out, error)) << error;
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frequency, 48000);
    EXPECT_GT(double(out.frames) / out.frequency, 30.0);

    // The start of a real file, cut off early: a genuine beginning alone must not pass as a sound.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 200);
    EXPECT_FALSE(Engine::DecodeOggVorbis(cut, out, error));
    EXPECT_FALSE(Engine::DecodeOggVorbis(std::vector<uint8_t>(500, 7), out, error));
    // This is the text left by the last call, the one with 500 equal bytes.
    EXPECT_NE(error.find("is not an OGG Vorbis file"), std::string::npos) << error;
}

class ClipLoadingTest : public ::testing::Test {
protected:
    ClipLoadingTest() {
        dir.Write("sounds/broken.ogg", "this is no sound");
        // 4800 samples at 48000 Hz last 0.1 s, the length the loading test expects.
        const auto wav = Engine::EncodeWav16(Ramp(4800), 1, 48000);
        dir.Write("sounds/good.wav", std::string(reinterpret_cast<const char*>(wav.data()), wav.size()));
        world = std::make_unique<Testing::TestWorld>(dir.Path());
    }
    // Declared before the world, so it is built first and destroyed last: the folder outlives the
    // world that uses it.
    Testing::TempDir dir{"ff_clips"};
    std::unique_ptr<Testing::TestWorld> world;
};

TEST_F(ClipLoadingTest, AGoodFileLoadsByNameWithItsLengthChannelsAndRate) {
    // The bare file name is enough, although the file lies in the sounds folder.
    AudioClip* clip = Engine::AssetDatabase::Load<AudioClip>("good.wav");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->IsValid());
    EXPECT_FLOAT_EQ(clip->Length(), 0.1f);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 48000);
    EXPECT_EQ(world->Log().Count(LogLevel::Error), 0u);
}

TEST_F(ClipLoadingTest, ABrokenOrMissingFileGivesASilentClipAndOneErrorNamingIt) {
    for (const char* name : {"broken.ogg", "missing.wav"}) {
        // The log is emptied for each name, so the count of one below belongs to this file alone.
        world->Log().Clear();
        AudioClip* clip = Engine::AssetDatabase::Load<AudioClip>(name);
        ASSERT_TRUE(clip) << name << ": what refers to it must still load";
        EXPECT_FALSE(clip->IsValid());
        EXPECT_EQ(clip->Length(), 0.0f);
        // Asked again: the same clip, no second error.
        EXPECT_EQ(Engine::AssetDatabase::Load<AudioClip>(name), clip);
        const auto errors = world->Log().Messages(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << name;
        EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
    }
}

TEST_F(ClipLoadingTest, AFileBeyondTheLimitsIsRefusedByNameAndTheOtherSoundsStillPlay) {
    // A sparse file: its size is refused before a byte of it is read (reading
    // it whole took 3 GB, more than a sanitizer build may hold).
    std::ofstream(dir / "sounds/huge.wav") << "RIFF";
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int.
    fs::resize_file(dir / "sounds/huge.wav", uintmax_t(3) << 30);
    // Small, but eleven minutes long at 1 kHz.
    const auto longWav = Engine::EncodeWav16(std::vector<float>(1000 * 60 * 11, 0.1f), 1, 1000);
    // 660000 samples of 2 bytes are about 1.3 MB, far below the 64 MB limit, so only the length
    // can get this file refused.
    std::ofstream(dir / "sounds/long.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(longWav.data()), std::streamsize(longWav.size()));
    // Without the reset the new world would be built while the old one still existed, since the
    // assignment destroys the old one last.
    world.reset();
    world = std::make_unique<Testing::TestWorld>(dir.Path()); // indexes the new files
    const struct {
        const char* clip;
        const char* error;
    } cases[] = {
        {"huge.wav", "huge.wav' is larger than 64 MB, the limit for this file; the sound will not play"},
        {"long.wav", "long.wav' lasts longer than 10 minutes, the limit for a sound; it will not play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        world->Log().Clear();
        ASSERT_TRUE(world->LoadSceneText("Sounds", std::string(R"({"objects": [
            {"name": "Refused", "components": [{"type": "Engine.AudioSource", "Clip": "@)") +
                                                       c.clip + R"("}]},
            {"name": "Good", "components": [{"type": "Engine.AudioSource", "Clip": "@good.wav"}]}]})"))
            << "the scene naming the clip still loads";
        const auto errors = world->Log().Messages(LogLevel::Error);
        // Exactly one error also means that the good clip in the same scene logged none.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        auto* refused = world->Find("Refused")->GetComponent<Engine::AudioSource>();
        auto* good = world->Find("Good")->GetComponent<Engine::AudioSource>();
        // The reference is set but its clip is invalid, so code using a clip must ask IsValid and
        // not just test for null.
        ASSERT_TRUE(refused->Clip.Get());
        EXPECT_FALSE(refused->Clip->IsValid());
        refused->Play();
        good->Play();
        // The good clip lasts only 0.1 s, so a single step is taken before asking whether it still
        // plays.
        world->Step();
        EXPECT_FALSE(refused->IsPlaying());
        EXPECT_TRUE(good->IsPlaying());
    }
}

} // namespace
