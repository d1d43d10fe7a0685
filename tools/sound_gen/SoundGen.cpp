// Writes the game's sounds and its sound database into an assets folder. Every
// sound is synthesised from fixed seeds, so two runs write the same bytes.
//
//   ff_sound_gen OUT_DIR     writes OUT_DIR/sounds/*.ogg|wav and OUT_DIR/data/SoundDatabase.json
#include "engine/audio/AudioClip.hpp"
#include "template/selective_strings/SelectiveStringTagsContainer.hpp"
#include "template/selective_strings/SoundType.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using SoundTypes = Quorvane::Template::SelectiveStrings::SoundType;

namespace {

constexpr int Rate = 48000;
constexpr double Pi = 3.14159265358979323846;
// The fade at the end of every one-shot sound.
constexpr double FadeSeconds = 0.015;

// A small deterministic generator for noise and melody choices.
struct Lcg {
    uint32_t state;
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence for a seed is the
        // same on each platform.
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // Drops the low 8 bits, which repeat after short periods in this kind of generator. The
    // remaining 24 bits give a value from 0 up to, but not including, 1.
    double Uniform() { return double(Next() >> 8) / double(1u << 24); }
    double Noise() { return Uniform() * 2.0 - 1.0; }
};

// Equal temperament with note 69 at 440 Hz; 12 notes up doubles the frequency, so 81 gives 880 Hz.
// Fractions of a note work too.
double Midi(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Stereo buffer; a looping buffer wraps what rings past its end to its start.
struct Track {
    std::vector<float> s; // interleaved stereo
    size_t frames;
    bool wrap;
    Track(double seconds, bool loop) : frames(size_t(seconds * Rate)), wrap(loop) {
        s.assign(frames * 2, 0.0f);
    }
    void Add(size_t frame, float l, float r) {
        if (frame >= frames) {
            if (!wrap)
                return;
            frame %= frames;
        }
        s[frame * 2] += l;
        s[frame * 2 + 1] += r;
    }
    // A one-shot ends at silence: its last FadeSeconds glide to zero on a
    // raised cosine, so that whatever still rings there ends without a click.
    void FadeOut() {
        const size_t n = std::min(frames, size_t(FadeSeconds * Rate));
        for (size_t i = 0; i < n; ++i) {
            const size_t frame = frames - n + i;
            const float g = float(0.5 + 0.5 * std::cos(Pi * double(i + 1) / double(n)));
            s[frame * 2] *= g;
            s[frame * 2 + 1] *= g;
        }
    }
    void Normalize(float peak) {
        float m = 0;
        for (float v : s)
            m = std::max(m, std::fabs(v));
        if (m > 0)
            for (float& v : s)
                v *= peak / m;
    }
};

// Attack-decay envelope with an exponential tail.
double Env(double t, double attack, double decay) {
    // Callers may pass a shifted time, so moments before the start of a note are silent.
    if (t < 0)
        return 0;
    if (t < attack)
        return t / attack;
    // Starts at 1, where the linear attack ends, so there is no jump. With attack 0.002 and decay
    // 0.12 the level is about 0.37 at 0.122 seconds.
    return std::exp(-(t - attack) / decay);
}

// A plucked, bright voice: a few harmonics that fade faster the higher they are.
void Pluck(Track& tr, double start, double freq, double length, double gain, double pan, double brightness) {
    // The extra 0.6 seconds leave room for the release. It falls by a factor of e each 0.08
    // seconds, so about 0.0006 is left where the loop stops.
    const size_t s0 = size_t(start * Rate), n = size_t((length + 0.6) * Rate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / Rate;
        const double release = t > length ? std::exp(-(t - length) / 0.08) : 1.0;
        double v = 0;
        // Harmonic h starts at brightness^(h-1)/h and fades at the rate 2 + 1.5h: 3.5 for the
        // first, 9.5 for the fifth.
        for (int h = 1; h <= 5; ++h)
            v += std::sin(2 * Pi * freq * h * t) * std::pow(brightness, h - 1) *
                 std::exp(-t * (2.0 + h * 1.5)) / h;
        v *= Env(t, 0.004, 0.5) * release * gain;
        // pan runs from -1 (left) to 1 (right). At 0.15 the left side gets 0.85 and the right side
        // 1.15 of the voice; beyond the range one side would be inverted.
        tr.Add(s0 + i, float(v * (1 - pan) * 0.5 * 2), float(v * (1 + pan) * 0.5 * 2));
    }
}

// A soft sustained voice for the chords: detuned sines with a slow attack.
void Pad(Track& tr, double start, double freq, double length, double gain, double pan) {
    const size_t s0 = size_t(start * Rate), n = size_t((length + 0.3) * Rate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / Rate;
        double e = std::min(1.0, t / 0.08);
        if (t > length)
            e *= std::exp(-(t - length) / 0.1);
        // The second sine is 0.3 percent sharp, so it drifts against the first: at 262 Hz they
        // beat about 0.8 times per second, which keeps a held chord moving.
        const double v = (std::sin(2 * Pi * freq * t) + 0.5 * std::sin(2 * Pi * freq * 1.003 * t + 1.0) +
                          0.25 * std::sin(2 * Pi * freq * 2.0 * t)) *
                         e * gain;
        tr.Add(s0 + i, float(v * (1 - pan)), float(v * (1 + pan)));
    }
}

void Kick(Track& tr, double start, double gain) {
    const size_t s0 = size_t(start * Rate), n = size_t(0.25 * Rate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / Rate;
        // The pitch falls from 140 Hz towards 50 Hz. The phase is summed step by step because the
        // frequency changes; computing sin(2 * Pi * f * t) from the current frequency would bend
        // the pitch wrongly.
        phase += 2 * Pi * (50 + 90 * std::exp(-t * 30)) / Rate;
        const double v = std::sin(phase) * std::exp(-t * 14) * gain;
        tr.Add(s0 + i, float(v), float(v));
    }
}

// The generator comes by reference and runs on from hit to hit, so the hats differ from each other
// and their noise depends on the order of the calls.
void Hat(Track& tr, double start, double gain, Lcg& rng) {
    const size_t s0 = size_t(start * Rate), n = size_t(0.05 * Rate);
    double prev = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / Rate;
        const double x = rng.Noise();
        const double v = (x - prev) * std::exp(-t * 90) * gain; // high-passed noise
        prev = x;
        tr.Add(s0 + i, float(v * 0.8), float(v));
    }
}

// ---------------------------------------------------------------------------
// The sounds

// The background tune: 16 bars of 4/4 at 112 beats per minute over
// I-V-vi-IV in C major, a melody on top, bass, and a light beat. It loops
// seamlessly: every tail that rings past the end comes back at the start.
std::vector<float> Music() {
    // A beat lasts about 0.536 seconds, so the 64 beats of the tune take about 34.3 seconds.
    const double beat = 60.0 / 112.0;
    const int bars = 16;
    Track tr(bars * 4 * beat, true);
    Lcg rng(20261224);
    const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}}; // C G Am F
    // Each root lies an octave below the first note of its chord, for example 48 under 60.
    const int roots[4] = {48, 43, 45, 41};
    // Melody: two four-bar phrases (as scale steps over the chord), played
    // twice, the second time stronger.
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79};
    // The numbers are indices into scale, whatever the chord: 4 is note 67. -1 is a rest. Each
    // phrase has 32 entries, eight for each of its four bars.
    const int phraseA[] = {4, 4, 5, 4, 2, 1, 2, 0, 4, 4, 5, 7, 6, 4, 5, -1,
                           5, 5, 6, 5, 4, 2, 4, 3, 2, 2, 3, 2, 1, 0, 1, -1};
    const int phraseB[] = {7, 6, 4, 6, 7, 9, 7, -1, 4, 5, 4, 2, 4, 7,  6, -1,
                           5, 4, 5, 7, 9, 7, 5, 4,  2, 4, 2, 1, 0, -1, 0, -1};
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = bar * 4 * beat;
        const int c = bar % 4;
        // The three chord notes are spread at pans -0.3, 0 and 0.3 and let go 0.05 seconds before
        // the bar ends.
        for (int k = 0; k < 3; ++k)
            Pad(tr, t0, Midi(chords[c][k]), 4 * beat - 0.05, 0.05, (k - 1) * 0.3);
        // Bass: root on 1 and 3, fifth on the "and" of 4.
        Pluck(tr, t0, Midi(roots[c]), beat * 1.5, 0.4, 0.0, 0.35);
        Pluck(tr, t0 + 2 * beat, Midi(roots[c]), beat * 1.2, 0.34, 0.0, 0.35);
        Pluck(tr, t0 + 3.5 * beat, Midi(roots[c] + 7), beat * 0.45, 0.26, 0.0, 0.35);
        for (int b = 0; b < 4; ++b) {
            // The kick falls on beats 1 and 3, the hat halfway between the beats.
            if (b % 2 == 0)
                Kick(tr, t0 + b * beat, 0.3); // a soft beat: the melody leads
            Hat(tr, t0 + (b + 0.5) * beat, 0.08, rng);
        }
        // Eighth-note melody, two notes per beat.
        const int* phrase = (bar / 4) % 2 == 0 ? phraseA : phraseB;
        for (int e = 0; e < 8; ++e) {
            // Bar 5 (counted from 0), eighth 2, reads entry 1 * 8 + 2 = 10 of phraseB, which is 4
            // and so note 67.
            const int step = phrase[(bar % 4) * 8 + e];
            if (step < 0)
                continue;
            // A held note when the next eighth rests.
            const int next = e < 7 ? phrase[(bar % 4) * 8 + e + 1] : 0;
            // Before a rest the note lasts a full beat, otherwise a little under an eighth. The
            // last eighth of a bar does not look into the next bar and counts as followed by a
            // note.
            const double len = next < 0 ? beat : beat * 0.45;
            const int note = scale[std::min(step, 11)];
            // Delays each second eighth by 4 percent of a beat, about 21 milliseconds, for a
            // slight swing.
            const double swing = (e % 2) * beat * 0.04;
            Pluck(tr, t0 + e * beat * 0.5 + swing, Midi(note), len, bar >= 8 ? 0.42 : 0.36, 0.15, 0.6);
        }
    }
    // Must come after the last bar, because notes near the end also add to samples at the start.
    tr.Normalize(0.7f);
    return tr.s;
}

std::vector<float> Click(double pitch, uint32_t seed) {
    Track tr(0.06, false);
    Lcg rng(seed);
    double lp = 0;
    for (size_t i = 0; i < tr.frames; ++i) {
        const double t = double(i) / Rate;
        lp += 0.25 * (rng.Noise() - lp);
        const double v = (std::sin(2 * Pi * pitch * t) * 0.6 + lp * 0.5) * Env(t, 0.0008, 0.009);
        tr.Add(i, float(v), float(v));
    }
    tr.Normalize(0.5f);
    tr.FadeOut();
    return tr.s;
}

std::vector<float> Win() {
    Track tr(1.6, false);
    // A rising arpeggio that lands high and rings, a bright chord under its last note.
    const int notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i)
        Pluck(tr, i * 0.1, Midi(notes[i]), i == 4 ? 0.8 : 0.11, i == 4 ? 0.6 : 0.45, (i - 2) * 0.15, 0.7);
    for (int n : {79, 84, 88})
        Pad(tr, 0.4, Midi(n), 0.7, 0.05, 0.0);
    tr.Normalize(0.8f);
    tr.FadeOut();
    return tr.s;
}

std::vector<float> Lose() {
    // The last note starts at 0.9 s and is held for 0.8 s; its release rings on after it.
    Track tr(2.1, false);
    const int notes[] = {67, 66, 65, 64};
    for (int i = 0; i < 4; ++i) {
        const double start = i * 0.3, len = i == 3 ? 0.8 : 0.25;
        // Each note runs until its release has died away (e^-6 after 0.36 s).
        const size_t s0 = size_t(start * Rate), n = size_t((len + 0.36) * Rate);
        double phase = 0;
        for (size_t k = 0; k < n; ++k) {
            const double t = double(k) / Rate;
            // The last note sags and wobbles: the sad trombone of cartoons.
            const double bend =
                i == 3 ? std::pow(2.0, (-1.0 * t / len + 0.15 * std::sin(2 * Pi * 6 * t)) / 12) : 1.0;
            phase += 2 * Pi * Midi(notes[i]) * bend / Rate;
            double v = 0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin(phase * h) / (h * h * 0.7 + 0.3);
            double e = std::min(1.0, t / 0.02) * (t > len ? std::exp(-(t - len) / 0.06) : 1.0);
            v *= e * 0.3;
            tr.Add(s0 + k, float(v), float(v));
        }
    }
    tr.Normalize(0.75f);
    tr.FadeOut();
    return tr.s;
}

// `voice` picks the colour: 0 a soft square, 1 brighter (with even
// harmonics), 2 rounder (nearly a sine); all three in the same key.
// Short enough that a line of coins 0.08 s apart is heard coin by coin
// through the three the coin channel lets play at once.
std::vector<float> Coin(int voice) {
    Track tr(0.26, false);
    const double f1 = Midi(83), f2 = Midi(88);
    static constexpr double harmonics[3][3] = {
        {1.0 / 3, 0, 1.0 / 5}, {1.0 / 3, 0.35, 1.0 / 5}, {1.0 / 9, 0, 1.0 / 25}};
    const double* h = harmonics[voice];
    double phase = 0;
    // A few silent milliseconds first: the encoder's first block then starts at silence too.
    for (size_t i = size_t(0.004 * Rate); i < tr.frames; ++i) {
        const double t = double(i) / Rate - 0.004;
        const double f = t < 0.07 ? f1 : f2;
        phase += 2 * Pi * f / Rate;
        // The first note closes over its last 2 ms: stopped dead it clicked.
        const double first = Env(t, 0.002, 0.2) * std::min(1.0, (0.07 - t) / 0.002);
        const double v = (std::sin(phase) + h[0] * std::sin(3 * phase) + h[1] * std::sin(2 * phase) +
                          h[2] * std::sin(5 * phase)) *
                         (t < 0.07 ? first : Env(t - 0.07, 0.002, 0.035));
        tr.Add(i, float(v), float(v));
    }
    tr.Normalize(0.6f);
    tr.FadeOut();
    return tr.s;
}

std::vector<float> Thud(double low, uint32_t seed) {
    Track tr(0.5, false);
    Lcg rng(seed);
    double phase = 0, lp = 0;
    for (size_t i = 0; i < tr.frames; ++i) {
        const double t = double(i) / Rate;
        phase += 2 * Pi * (low + 80 * std::exp(-t * 25)) / Rate;
        lp += 0.04 * (rng.Noise() - lp); // dark noise: the body of the hit
        const double v = std::sin(phase) * Env(t, 0.002, 0.12) + lp * 3.0 * Env(t, 0.001, 0.04);
        tr.Add(i, float(v), float(v));
    }
    tr.Normalize(0.9f);
    tr.FadeOut();
    return tr.s;
}

// Air rushing past: noise through a resonant band that sweeps up and back
// down, swelling and fading, and panning across as the thing flies by.
std::vector<float> Whoosh(uint32_t seed) {
    const double length = 0.42;
    Track tr(length, false);
    Lcg rng(seed);
    double low = 0, band = 0;
    for (size_t i = 0; i < tr.frames; ++i) {
        const double t = double(i) / Rate, u = t / length;
        const double centre = 500 + 2200 * std::sin(Pi * u);
        // A state-variable filter: `band` rings at `centre`.
        const double f = 2 * std::sin(Pi * centre / Rate), q = 0.35;
        const double high = rng.Noise() - low - q * band;
        band += f * high;
        low += f * band;
        const double swell = std::pow(std::sin(Pi * std::min(1.0, u * 1.15)), 2.0);
        const double v = band * swell, pan = u * 1.6 - 0.8;
        tr.Add(i, float(v * (1 - pan)), float(v * (1 + pan)));
    }
    tr.Normalize(0.7f);
    tr.FadeOut();
    return tr.s;
}

// A star landing on the result screen: a bell struck twice, the second strike
// a fifth above; each star of the three sits higher than the one before.
std::vector<float> Star(double note) {
    Track tr(0.9, false);
    // A bell's partials are not harmonic: these ratios give its shimmer.
    const double partials[] = {1.0, 2.76, 5.4};
    const double weights[] = {1.0, 0.45, 0.2};
    for (int strike = 0; strike < 2; ++strike) {
        const double f = Midi(note + (strike ? 7 : 0));
        const size_t s0 = size_t(strike * 0.09 * Rate);
        for (size_t i = 0; s0 + i < tr.frames; ++i) {
            const double t = double(i) / Rate;
            double v = 0;
            for (int p = 0; p < 3; ++p)
                v += weights[p] * std::sin(2 * Pi * f * partials[p] * t) * Env(t, 0.002, 0.22 / (1 + p));
            v *= strike ? 1.0 : 0.6;
            tr.Add(s0 + i, float(v), float(v));
        }
    }
    tr.Normalize(0.6f);
    tr.FadeOut();
    return tr.s;
}

// One coin counted into the total: a short high tick, quiet beside the coin itself.
std::vector<float> CountTick() {
    Track tr(0.06, false);
    const double f = Midi(100);
    for (size_t i = 0; i < tr.frames; ++i) {
        const double t = double(i) / Rate;
        const double v = (std::sin(2 * Pi * f * t) + std::sin(6 * Pi * f * t) / 4) * Env(t, 0.001, 0.012);
        tr.Add(i, float(v), float(v));
    }
    tr.Normalize(0.35f);
    tr.FadeOut();
    return tr.s;
}

// ---------------------------------------------------------------------------
// Writing

bool WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    // Also false when the file could not be opened, since writing to a failed stream does nothing
    // and leaves it failed.
    return static_cast<bool>(
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())));
}

// Encodes interleaved stereo in memory and writes the file at the end. Samples go through the
// analysis into blocks, blocks into packets and packets into Ogg pages, which emit collects.
bool WriteOgg(const fs::path& file, const std::vector<float>& stereo) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, Rate, 0.4f) != 0)
        return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1); // a fixed serial number keeps the file the same from run to run
    std::vector<uint8_t> out;
    // Copies the bytes at once, because a page only points into memory of the stream that later
    // calls reuse.
    auto emit = [&out](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comm, code;
    // A decoder needs these three packets, in this order, before the first audio packet.
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // Flushing forces the headers out although their page is not full, so that audio begins on a
    // new page as the format demands.
    while (ogg_stream_flush(&os, &og))
        emit(og);
    const size_t frames = stereo.size() / 2;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // For the tune's 1645714 frames this gives 401 full chunks and one of 3218. The next pass
        // gets 0 and ends the stream.
        const size_t n = std::min<size_t>(4096, frames - pos);
        if (n == 0) {
            // Writing zero frames tells the encoder that the input is over, so that it marks the
            // last packet as the end of the stream.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder wants one array per channel, so the interleaved samples are taken apart
            // here.
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = stereo[(pos + i) * 2];
                buf[1][i] = stereo[(pos + i) * 2 + 1];
            }
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        // A chunk may give no block or several, since the encoder holds samples back until it has
        // enough of them.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // Gives a page only when enough packets have gathered or the stream ends, so
                // several packets can pass without output.
                while (ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        // When the input is over and no page carried the end mark, the rest is flushed and the
        // loop ended here; otherwise it would go round forever.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og))
                emit(og);
            eos = true;
        }
    }
    // Released in reverse order of set-up: vd refers to vi, so vi has to go last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return WriteBytes(file, out);
}

// One entry of the database. The names are stored plain; the "@" in front of them is added when
// the JSON is built.
struct Sound {
    std::string type;
    std::string sourcePrefab;
    std::vector<std::string> clips;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ff_sound_gen OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out / "sounds", ec);
    fs::create_directories(out / "data", ec);
    bool ok = true;
    auto wav = [&](const std::string& name, const std::vector<float>& s) {
        ok = WriteBytes(out / "sounds" / name, Engine::EncodeWav16(s, 2, Rate)) && ok;
        return name;
    };
    // Every sound but the clicks is compressed: the browser build downloads
    // them all. A click is a few milliseconds of attack, which the encoder
    // would smear, and small as it is. An older build's WAV of the same sound
    // goes, or it would be packed with the rest.
    auto ogg = [&](const std::string& stem, const std::vector<float>& s) {
        ok = WriteOgg(out / "sounds" / (stem + ".ogg"), s) && ok;
        fs::remove(out / "sounds" / (stem + ".wav"), ec);
        return stem + ".ogg";
    };
    std::vector<Sound> sounds;
    sounds.push_back({SoundTypes::ButtonClick,
                      "UISource",
                      {wav("ui_click_1.wav", Click(1800, 11)), wav("ui_click_2.wav", Click(1650, 12))}});
    ok = WriteOgg(out / "sounds" / "background_music.ogg", Music()) && ok;
    sounds.push_back({SoundTypes::BackgroundMusic, "MusicSource", {"background_music.ogg"}});
    sounds.push_back({SoundTypes::WinSound, "EffectSource", {ogg("win", Win())}});
    sounds.push_back({SoundTypes::LooseSound, "EffectSource", {ogg("lose", Lose())}});
    // The coin's variants differ in colour, not in pitch: the game raises the
    // pitch over a quick series of coins, which clips in other keys would scramble.
    sounds.push_back({SoundTypes::CoinUp,
                      "CoinSource",
                      {ogg("coin_1", Coin(0)), ogg("coin_2", Coin(1)), ogg("coin_3", Coin(2))}});
    sounds.push_back(
        {SoundTypes::Inpact, "EffectSource", {ogg("impact_1", Thud(42, 31)), ogg("impact_2", Thud(36, 32))}});
    sounds.push_back({SoundTypes::Whoosh, "EffectSource", {ogg("whoosh", Whoosh(57))}});
    // The result screen.
    sounds.push_back({SoundTypes::Star1, "EffectSource", {ogg("star_1", Star(79))}});
    sounds.push_back({SoundTypes::Star2, "EffectSource", {ogg("star_2", Star(83))}});
    sounds.push_back({SoundTypes::Star3, "EffectSource", {ogg("star_3", Star(86))}});
    sounds.push_back({SoundTypes::CoinCount, "UISource", {wav("coin_count.wav", CountTick())}});

    // Every tag but "None" (which means no sound) must have its sound.
    for (const std::string& tag :
         Quorvane::Template::SelectiveStrings::SelectiveStringTagsContainer::SoundTypes) {
        if (tag == SoundTypes::None)
            continue;
        const bool present =
            std::any_of(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.type == tag; });
        if (!present) {
            std::fprintf(stderr, "ff_sound_gen: the sound type '%s' has no sound\n", tag.c_str());
            return 1;
        }
    }
    std::string json =
        "{\n  \"type\": \"Quorvane.Template.Global.Sound.SoundDatabase\",\n  \"entities\": [\n";
    for (size_t i = 0; i < sounds.size(); ++i) {
        json += "    { \"soundType\": \"" + sounds[i].type + "\", \"sourcePrefab\": \"@" +
                sounds[i].sourcePrefab + "\", \"clips\": [";
        for (size_t k = 0; k < sounds[i].clips.size(); ++k)
            json += (k ? ", \"@" : "\"@") + sounds[i].clips[k] + "\"";
        json += "] }";
        json += i + 1 < sounds.size() ? ",\n" : "\n";
    }
    json += "  ]\n}\n";
    std::ofstream db(out / "data" / "SoundDatabase.json", std::ios::trunc);
    ok = static_cast<bool>(db << json) && ok;
    if (!ok) {
        std::fprintf(stderr, "ff_sound_gen: cannot write the sounds into '%s'\n", out.string().c_str());
        return 1;
    }
    return 0;
}
