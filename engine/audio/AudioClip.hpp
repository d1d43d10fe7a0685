#pragma once
#include "engine/core/object/Object.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// Decoded sample data, shared between a clip and the voices playing it so that
// the audio thread never sees a clip's memory go while it reads it.
struct AudioClipData {
    std::vector<float> samples; // interleaved, -1..1
    int channels = 0;           // 1 or 2
    int frequency = 0;          // frames per second
    int64_t frames = 0;
};

// A sound: decoded once from a WAV or OGG Vorbis file when first loaded by name
// ("coin.wav"), or made by code. A file that is missing, cannot be decoded, or
// is beyond the limits of a sound (FileLimits::Sound, ten minutes) gives a clip
// without samples (IsValid() false) and one error naming the file, so that
// what refers to it still loads and that one sound stays silent.
class AudioClip : public Object {
    FF_OBJECT(AudioClip)
public:
    AudioClip() = default;

    // Interleaved samples of 1 or 2 channels.
    static std::unique_ptr<AudioClip> Create(const std::string& name, std::vector<float> samples,
                                             int channels, int frequency);
    // A clip from a file by its extension; an invalid clip (and the error logged) on failure.
    static std::unique_ptr<AudioClip> LoadFile(const std::filesystem::path& file);

    bool IsValid() const { return data && data->frames > 0; }
    float Length() const; // seconds
    int Channels() const { return data ? data->channels : 0; }
    int Frequency() const { return data ? data->frequency : 0; }
    int64_t Samples() const { return data ? data->frames : 0; } // frames per channel
    const std::shared_ptr<const AudioClipData>& Data() const { return data; }

private:
    std::shared_ptr<const AudioClipData> data;
};

// Decoders, exposed for the tools and the tests. False, with `error` set, when
// the bytes are not a sound this engine plays.
bool DecodeWav(const std::vector<uint8_t>& bytes, AudioClipData& out, std::string& error);
bool DecodeOggVorbis(const std::vector<uint8_t>& bytes, AudioClipData& out, std::string& error);
// 16-bit PCM WAV of interleaved samples.
std::vector<uint8_t> EncodeWav16(const std::vector<float>& samples, int channels, int frequency);

} // namespace Engine
