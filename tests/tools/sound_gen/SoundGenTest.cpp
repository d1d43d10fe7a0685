// The generated sounds as the game plays them: every one-shot ends at silence
// without a click, the looping music runs into its start, and a second run of
// the generator writes the same bytes.
#include "engine/audio/AudioClip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Engine::AudioClipData Decode(const fs::path& file) {
    Engine::AudioClipData clip;
    std::string error;
    const bool ok = file.extension() == ".ogg" ? Engine::DecodeOggVorbis(Bytes(file), clip, error)
                                               : Engine::DecodeWav(Bytes(file), clip, error);
    EXPECT_TRUE(ok) << file << ": " << error;
    return clip;
}

std::vector<fs::path> GeneratedClips(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder / "sounds"))
        out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The largest jump between neighbouring frames of any channel from `from` on,
// with the silence that follows the clip counted as one more frame.
float LargestStepFrom(const Engine::AudioClipData& c, int64_t from) {
    float largest = 0;
    for (int ch = 0; ch < c.channels; ++ch) {
        auto at = [&](int64_t f) { return f < c.frames ? c.samples[size_t(f * c.channels + ch)] : 0.0f; };
        for (int64_t f = std::max<int64_t>(from, 1); f <= c.frames; ++f)
            largest = std::max(largest, std::fabs(at(f) - at(f - 1)));
    }
    return largest;
}

TEST(GeneratedSounds, EveryOneShotEndsAtSilenceAndTheMusicRunsIntoItsStart) {
    const std::vector<fs::path> clips = GeneratedClips(FF_GENERATED_ASSETS);
    ASSERT_GE(clips.size(), 10u);
    for (const fs::path& file : clips) {
        SCOPED_TRACE(file.filename().string());
        const Engine::AudioClipData c = Decode(file);
        ASSERT_GT(c.frames, c.frequency / 20);
        const int64_t ms = c.frequency / 1000;
        if (file.filename() == "background_music.ogg") {
            // It loops: its end runs into its start, as neighbouring frames do anywhere in it.
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_LT(
                    std::fabs(c.samples[size_t(ch)] - c.samples[size_t((c.frames - 1) * c.channels + ch)]),
                    LargestStepFrom(c, 1));
            continue;
        }
        // The last frame is silence (to 16 bits; a lossy coding leaves a trace), and so,
        // nearly, is the fade before it.
        const float silence = file.extension() == ".ogg" ? 0.002f : 1.0f / 32768;
        float lastMs = 0;
        for (int64_t f = c.frames - ms; f < c.frames; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                lastMs = std::max(lastMs, std::fabs(c.samples[size_t(f * c.channels + ch)]));
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LE(std::fabs(c.samples[size_t((c.frames - 1) * c.channels + ch)]), silence);
        EXPECT_LT(lastMs, 0.002f);
        // Over its last 20 ms and into the silence after it, no step a listener hears as a click.
        EXPECT_LT(LargestStepFrom(c, c.frames - 20 * ms), 0.01f);
        // And it starts from silence too.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT(std::fabs(c.samples[size_t(ch)]), 0.01f);
    }
}

TEST(GeneratedSounds, ASecondRunWritesTheSameBytes) {
    std::string pattern = (fs::temp_directory_path() / "ff-sounds-XXXXXX").string();
    const fs::path again = mkdtemp(pattern.data());
    ASSERT_EQ(std::system((std::string("'") + FF_SOUND_GEN + "' '" + again.string() + "'").c_str()), 0);
    const std::vector<fs::path> built = GeneratedClips(FF_GENERATED_ASSETS);
    ASSERT_EQ(GeneratedClips(again).size(), built.size());
    for (const fs::path& file : built)
        EXPECT_EQ(Bytes(again / "sounds" / file.filename()), Bytes(file)) << file.filename();
    EXPECT_EQ(Bytes(again / "data" / "SoundDatabase.json"),
              Bytes(fs::path(FF_GENERATED_ASSETS) / "data" / "SoundDatabase.json"));
    fs::remove_all(again);
}

} // namespace
