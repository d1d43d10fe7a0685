/*
 * Turns WAV and OGG Vorbis bytes into interleaved float samples between -1 and 1, and writes such
 * samples back as 16-bit WAV. A load by name goes through the loaders registered at static
 * initialisation to LoadFile, which reads the file, picks a decoder by extension and hands the
 * result to the clip as shared data. The decoders describe a failure in a phrase without a
 * subject, which LoadFile completes with the file's name in one log line.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/asset/FileRead.hpp"
#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Engine {

namespace {

// Assembles the value byte by byte, lowest first, so the result depends neither on the host's byte
// order nor on p being aligned.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

float PcmSample(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float v;
        // Sample data need not be aligned for a float, so the bytes are copied instead of being
        // read through a cast pointer.
        std::memcpy(&v, p, 4);
        return std::isfinite(v) ? v : 0.0f;
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
        // about 0.992.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(ReadU16(p))) / 32768.0f;
    case 24:
        // The three bytes fill the top of a 32-bit word so that the shift back by 8 extends the
        // sign: FF FF FF becomes -1, not 16777215.
        return float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) /
               8388608.0f;
    default:
        // DecodeWav lets only 8, 16, 24 and 32 bits through, so this case is 32-bit integers. They
        // are divided in double because a float cannot hold all of them exactly.
        return float(double(int32_t(ReadU32(p))) / 2147483648.0);
    }
}

// Sounds longer than this are refused rather than decoded into memory: ten
// minutes, and never more frames than ten minutes at 48 kHz (a fast rate would
// otherwise decode several times as much).
constexpr int64_t MaxSeconds = 60 * 10;
constexpr int64_t MaxFrames = int64_t(48000) * MaxSeconds;

// Empty when `frames` at `rate` are within the limits, else why not.
std::string TooLong(int64_t frames, int64_t rate) {
    // At 8000 Hz this limit is met first, at 4,800,000 frames; at 96000 Hz the one below is, at
    // 28,800,000 frames or five minutes.
    if (frames > rate * MaxSeconds)
        return "lasts longer than " + std::to_string(MaxSeconds / 60) + " minutes, the limit for a sound";
    if (frames > MaxFrames)
        return "holds more than " + std::to_string(MaxFrames) + " frames, the limit for a sound (" +
               std::to_string(MaxSeconds / 60) + " minutes at 48 kHz)";
    return {};
}

} // namespace

float AudioClip::Length() const {
    return data && data->frequency > 0 ? static_cast<float>(double(data->frames) / data->frequency) : 0.0f;
}

// Unusable channels or frequency are not logged: the clip comes back with empty data, and
// IsValid() tells the caller.
std::unique_ptr<AudioClip> AudioClip::Create(const std::string& name, std::vector<float> samples,
                                             int channels, int frequency) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(name);
    auto d = std::make_shared<AudioClipData>();
    if (channels >= 1 && channels <= 2 && frequency > 0) {
        d->channels = channels;
        d->frequency = frequency;
        // Integer division drops an incomplete last frame: 7 stereo samples make 3 frames, and the
        // vector is cut to 6.
        d->frames = static_cast<int64_t>(samples.size()) / channels;
        samples.resize(static_cast<size_t>(d->frames * channels));
        d->samples = std::move(samples);
    }
    clip->data = std::move(d);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& file) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(file.filename().string());
    auto d = std::make_shared<AudioClipData>();
    std::vector<uint8_t> bytes;
    std::string error;
    std::string ext = file.extension().string();
    // Lower-cased so that a file named COIN.WAV is accepted as well.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".wav" && ext != ".ogg") {
        error = "is not a WAV or OGG file";
    } else if (std::string readError; !ReadFileLimited(file, FileLimits::Sound, bytes, readError)) {
        // The reader's message names the file already.
        Log::Error("{0}; the sound will not play", readError);
        clip->data = std::move(d);
        return clip;
    } else {
        // Within the limits a decode can still meet a full memory: that is this
        // file's failure, not that of what refers to it.
        try {
            if (ext == ".wav")
                DecodeWav(bytes, *d, error);
            else
                DecodeOggVorbis(bytes, *d, error);
        } catch (const std::bad_alloc&) {
            error = "cannot be decoded: out of memory";
        }
    }
    // The text decides, not the decoders' return values, so a decoder that fails must set a
    // non-empty error or its clip passes as good.
    if (!error.empty()) {
        Log::Error("Sound file '{0}' {1}; it will not play", file.string(), error);
        *d = AudioClipData{};
    }
    clip->data = std::move(d);
    return clip;
}

// Walks the chunks once, noting the format fields and where the samples lie, and judges them only
// afterwards, so the two chunks may come in either order. The output is written only after every
// check has passed.
bool DecodeWav(const std::vector<uint8_t>& bytes, AudioClipData& out, std::string& error) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "is not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* pcm = nullptr;
    size_t pcmSize = 0;
    size_t pos = 12;
    // A whole 8-byte chunk header must fit, which also keeps the subtraction for avail from
    // wrapping below zero.
    while (pos + 8 <= n) {
        const uint32_t size = ReadU32(b + pos + 4);
        const size_t body = pos + 8;
        const size_t avail = n - body;
        if (std::memcmp(b + pos, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) {
                error = "has a cut-short format chunk";
                return false;
            }
            format = ReadU16(b + body);
            channels = ReadU16(b + body + 2);
            rate = ReadU32(b + body + 4);
            bits = ReadU16(b + body + 14);
            if (format == 0xFFFE && size >= 40 && avail >= 40)
                format = ReadU16(b + body + 24); // the sub-format of an extensible header
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            pcm = b + body;
            pcmSize = std::min<size_t>(size, avail); // a cut-short file plays what it has
        }
        // Leaving here also protects the sum below: where size_t has 32 bits, a huge chunk size
        // could wrap pos back to an earlier place.
        if (size > avail)
            break;
        // Chunks are padded to an even length and the pad byte is not part of the size: a 5-byte
        // chunk whose body starts at 20 is followed by one at 26.
        pos = body + size + (size & 1);
    }
    if (!format) {
        error = "has no format chunk";
        return false;
    }
    if (!pcm) {
        error = "has no data chunk";
        return false;
    }
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) {
        error = "has " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                " Hz (1 or 2 channels at 1000-192000 Hz are played)";
        return false;
    }
    const bool isFloat = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) {
        error = "has an unsupported sample format (" + std::to_string(format) + ", " + std::to_string(bits) +
                " bits)";
        return false;
    }
    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    // Rounds down to whole samples, then to whole frames: 11 bytes of 16-bit stereo hold 5
    // samples, of which 4 are kept.
    const size_t count =
        pcmSize / bytesPerSample / static_cast<size_t>(channels) * static_cast<size_t>(channels);
    if (count == 0) {
        error = "holds no samples";
        return false;
    }
    // Checked before the resize, so a file that is too long is refused without allocating its
    // samples.
    if (std::string why = TooLong(static_cast<int64_t>(count / channels), rate); !why.empty()) {
        error = std::move(why);
        return false;
    }
    out.samples.resize(count);
    // The clamp matters for float files, which may hold values beyond full scale; the integer
    // formats already land in range.
    for (size_t i = 0; i < count; ++i)
        out.samples[i] = std::clamp(PcmSample(pcm + i * bytesPerSample, bits, isFloat), -1.0f, 1.0f);
    out.channels = channels;
    out.frequency = static_cast<int>(rate);
    out.frames = static_cast<int64_t>(count) / channels;
    return true;
}

bool DecodeOggVorbis(const std::vector<uint8_t>& bytes, AudioClipData& out, std::string& error) {
    // LoadFile's reader is given the same limit; this check serves callers that bring their own
    // bytes.
    if (bytes.size() > FileLimits::Sound) {
        error = "is larger than " + std::to_string(FileLimits::Sound >> 20) + " MB, the limit for a sound";
        return false;
    }
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, nullptr);
    if (!v) {
        error = "is not an OGG Vorbis file (decoder error " + std::to_string(err) + ")";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < 1000 || info.sample_rate > 192000) {
        error = "has " + std::to_string(info.channels) + " channels at " + std::to_string(info.sample_rate) +
                " Hz (1 or 2 channels at 1000-192000 Hz are played)";
        stb_vorbis_close(v);
        return false;
    }
    const int ch = info.channels;
    std::vector<float> samples;
    std::vector<float> buffer(4096 * static_cast<size_t>(ch));
    for (;;) {
        const int got =
            stb_vorbis_get_samples_float_interleaved(v, ch, buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0)
            break;
        // The decoder returns frames while the buffer holds floats, hence the factor: 4096 stereo
        // frames append 8192 values.
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(got) * ch);
        // The length is tested after each block, so a small file that decodes to a very long sound
        // is stopped at most one block past the limit.
        if (std::string why = TooLong(static_cast<int64_t>(samples.size() / ch), info.sample_rate);
            !why.empty()) {
            stb_vorbis_close(v);
            error = std::move(why);
            return false;
        }
    }
    // Read before the close, which frees the decoder that holds it.
    const int lastError = stb_vorbis_get_error(v);
    stb_vorbis_close(v);
    // An error after some samples were decoded does not fail the sound; what came before it is
    // kept.
    if (samples.empty()) {
        error = "holds no samples (decoder error " + std::to_string(lastError) + ")";
        return false;
    }
    for (float& s : samples)
        s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    out.channels = ch;
    out.frequency = static_cast<int>(info.sample_rate);
    out.frames = static_cast<int64_t>(samples.size()) / ch;
    out.samples = std::move(samples);
    return true;
}

// Fills the buffer through one shared write position, so the order of the calls below is the
// layout of the file: a 44-byte header, then the samples.
std::vector<uint8_t> EncodeWav16(const std::vector<float>& samples, int channels, int frequency) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(44 + size_t(dataBytes));
    size_t at = 0;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at++] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        out[at++] = uint8_t(v);
        out[at++] = uint8_t(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out[at++] = uint8_t(t[i]);
    };
    tag("RIFF");
    // This size leaves out the tag and the size field themselves: 44 - 8 = 36 bytes of header plus
    // the data. One second of mono at 48000 Hz has 96000 data bytes and gives 96036.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(frequency));
    // Bytes per second, then bytes per frame: stereo at 48000 Hz gives 192000 and 4.
    u32(uint32_t(frequency * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    // Scaling by 32767 keeps both ends within 16 bits, where 32768 would overflow at 1. DecodeWav
    // divides by 32768, so a 1 written here reads back as about 0.99997.
    for (float s : samples)
        u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return out;
}

namespace {
// A missing sound file still yields a clip (silent, with one error naming the
// file), so that a sound database naming it loads and the other sounds play.
std::unique_ptr<Object> MissingSound(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Null declines a name that is not a sound's, so other missing assets do not turn into silent
    // clips.
    if (ext != ".wav" && ext != ".ogg")
        return nullptr;
    Log::Error("Sound file '{0}' is missing; it will not play", name);
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(name);
    return clip;
}

// The bool exists only so that its initialiser runs the registration during static initialisation.
const bool soundLoadersRegistered = [] {
    auto loader = [](const std::filesystem::path& file, const std::string& name) -> std::unique_ptr<Object> {
        auto clip = AudioClip::LoadFile(file);
        // Replaces the bare file name LoadFile has set with the name passed to the loader.
        clip->SetName(name);
        return clip;
    };
    AssetDatabase::RegisterLoader(".wav", loader);
    AssetDatabase::RegisterLoader(".ogg", loader);
    AssetDatabase::RegisterProvider(MissingSound);
    return true;
}();
} // namespace

FF_TYPE(AudioClip, "Engine.AudioClip", Object) {}

} // namespace Engine
