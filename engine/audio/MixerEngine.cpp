#include "engine/audio/MixerEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

MixerEngine::MixerEngine() : buses(static_cast<size_t>(MaxGroups) * BlockFrames * 2, 0.0f) {
    for (int i = 0; i < MaxVoices; ++i) {
        voiceDone[i].store(0, std::memory_order_relaxed);
        positionGeneration[i].store(0, std::memory_order_relaxed);
        voicePosition[i].store(0, std::memory_order_relaxed);
    }
    // Until the mixer describes its groups, group 0 is an open root.
    groups[0].used = true;
}

// The figure dates from the voice's start or the end of the last Render call, so it can lag by a
// whole call.
bool MixerEngine::Position(int slot, uint32_t generation, double& frames) const {
    if (positionGeneration[slot].load(std::memory_order_acquire) != generation)
        return false;
    frames = voicePosition[slot].load(std::memory_order_relaxed);
    // The slot moved on to a newer voice between the two reads.
    return positionGeneration[slot].load(std::memory_order_acquire) == generation;
}

// Drops the clip pointer before publishing the generation: the release store pairs with the
// acquire load in DoneGeneration, so a main thread that sees this generation knows the voice no
// longer reads the clip.
void MixerEngine::Finish(int slot) {
    Voice& v = voices[slot];
    v.active = false;
    v.clip = nullptr;
    voiceDone[slot].store(v.generation, std::memory_order_release);
}

void MixerEngine::Apply(const Command& c) {
    switch (c.type) {
    case Command::Type::Start: {
        if (c.index >= MaxVoices || !c.clip || c.clip->frames <= 0)
            return;
        Voice& v = voices[c.index];
        v = Voice{};
        v.active = true;
        v.generation = c.generation;
        v.clip = c.clip;
        v.position = std::clamp(c.position, 0.0, double(c.clip->frames - 1));
        v.rate = c.rate;
        v.loop = c.loop;
        v.group = c.group;
        // Starts from silence and glides up over the first block: no click
        // even when a clip does not begin at zero.
        v.gainL = v.gainR = 0;
        v.targetL = c.gainL;
        v.targetR = c.gainR;
        positionGeneration[c.index].store(c.generation, std::memory_order_release);
        voicePosition[c.index].store(v.position, std::memory_order_relaxed);
        break;
    }
    case Command::Type::Params: {
        if (c.index >= MaxVoices)
            return;
        Voice& v = voices[c.index];
        // Commands can arrive after the voice ended or the slot was reused, so the generation must
        // match. A stopping voice ignores new parameters, which would otherwise lift its target
        // gains off zero and undo the fade.
        if (!v.active || v.generation != c.generation || v.stopping)
            return;
        v.targetL = c.gainL;
        v.targetR = c.gainR;
        v.rate = c.rate;
        v.group = c.group;
        v.loop = c.loop;
        break;
    }
    case Command::Type::Stop: {
        if (c.index >= MaxVoices)
            return;
        Voice& v = voices[c.index];
        if (!v.active || v.generation != c.generation)
            return;
        // Only aims the gains at zero; the next MixBlock plays the fade and then calls Finish, so
        // the voice lives for one more block.
        v.stopping = true;
        v.targetL = v.targetR = 0;
        break;
    }
    case Command::Type::Seek: {
        if (c.index >= MaxVoices)
            return;
        Voice& v = voices[c.index];
        if (v.active && v.generation == c.generation && v.clip)
            v.position = std::clamp(c.position, 0.0, double(std::max<int64_t>(0, v.clip->frames - 1)));
        break;
    }
    case Command::Type::Group: {
        if (c.index >= MaxGroups)
            return;
        Group& g = groups[c.index];
        const int parent = c.parent >= 0 && c.parent < MaxGroups && c.parent != c.index ? c.parent : -1;
        if (!g.used || g.parent != parent)
            orderDirty = true;
        // A group described for the first time takes its gain at once; later changes only move the
        // targets and glide. Group 0 is in use from construction, so even its first description
        // glides from 1.
        if (!g.used) {
            g.gain = c.gainL;
            g.coef = c.lowpassCoef;
        }
        g.used = true;
        g.parent = parent;
        g.targetGain = c.gainL;
        g.targetCoef = std::clamp(c.lowpassCoef, 0.0001f, 1.0f);
        break;
    }
    }
}

void MixerEngine::Render(float* out, int frames) {
    // Commands apply in the order they were pushed and take effect from the first block of this
    // call; one pushed after this loop waits for the next Render.
    Command c;
    while (commands.Pop(c))
        Apply(c);
    if (orderDirty) {
        // Deepest groups first, so a group's bus is complete before it is mixed into its parent.
        std::array<int, MaxGroups> depth{};
        orderCount = 0;
        for (int g = 0; g < MaxGroups; ++g) {
            if (!groups[g].used)
                continue;
            int d = 0;
            // Counts the steps to the root; the bound on d ends the walk even if the parents form
            // a loop. With group 2 under 1 under 0, the depths 0, 1, 2 give the order 2, 1, 0.
            for (int p = groups[g].parent; p >= 0 && d < MaxGroups; p = groups[p].parent)
                ++d;
            depth[g] = d;
            order[orderCount++] = g;
        }
        std::stable_sort(order.begin(), order.begin() + orderCount,
                         [&depth](int a, int b) { return depth[a] > depth[b]; });
        orderDirty = false;
    }
    while (frames > 0) {
        const int n = std::min(frames, BlockFrames);
        MixBlock(out, n);
        out += static_cast<ptrdiff_t>(n) * 2;
        frames -= n;
    }
    for (int i = 0; i < MaxVoices; ++i)
        if (voices[i].active)
            voicePosition[i].store(voices[i].position, std::memory_order_relaxed);
}

void MixerEngine::MixBlock(float* out, int n) {
    for (int k = 0; k < orderCount; ++k)
        std::memset(Bus(order[k]), 0, sizeof(float) * 2 * n);
    const float invN = 1.0f / float(n);
    for (int slot = 0; slot < MaxVoices; ++slot)
        if (voices[slot].active)
            MixVoice(slot, n, invN);
    WriteOutput(MixGroups(n, invN), out, n);
}

namespace {

// A voice's gains across one block: a straight glide from where the last
// block left them; the gain of output sample i is start + step * (i + 1).
struct Glide {
    float startL, startR;
    float stepL, stepR;
};

// The position is fixed-point (32.32), so the inner loops carry one integer
// add and the count of samples inside the clip is exact.
constexpr double FixedOne = 4294967296.0;

// Mixes output samples [i, stop), whose two interpolation points both lie
// inside the clip: the common case, without bounds checks. Returns the
// fixed-point position after them.
template <bool Stereo>
uint64_t MixInside(float* bus, const float* s, uint64_t at, uint64_t step, int i, int stop, const Glide& g) {
    for (; i < stop; ++i) {
        const float f = float(uint32_t(at)) * (1.0f / 4294967296.0f);
        const float k = float(i + 1);
        if constexpr (Stereo) {
            const float* p = s + (at >> 32) * 2;
            bus[i * 2] += (p[0] + (p[2] - p[0]) * f) * (g.startL + g.stepL * k);
            bus[i * 2 + 1] += (p[1] + (p[3] - p[1]) * f) * (g.startR + g.stepR * k);
        } else {
            const float* p = s + (at >> 32);
            const float x = p[0] + (p[1] - p[0]) * f;
            bus[i * 2] += x * (g.startL + g.stepL * k);
            bus[i * 2 + 1] += x * (g.startR + g.stepR * k);
        }
        at += step;
    }
    return at;
}

// How many output samples from `at` on keep both interpolation points inside
// a clip of `length` frames, at most `room`.
int SamplesInside(uint64_t at, uint64_t step, int64_t length, int room) {
    const uint64_t limit = static_cast<uint64_t>(length - 1) << 32;
    if (at >= limit)
        return 0;
    return step == 0 ? room : int(std::min<uint64_t>(uint64_t(room), (limit - at - 1) / step + 1));
}

// The one output sample i at the seam: the clip's last frame runs into its
// first (a loop) or into silence.
void MixSeam(float* bus, const AudioClipData& clip, bool loop, double pos, int i, float gl, float gr) {
    const int64_t length = clip.frames;
    const float* s = clip.samples.data();
    const bool stereo = clip.channels == 2;
    const int64_t i0 = static_cast<int64_t>(pos);
    const float f = static_cast<float>(pos - double(i0));
    const int64_t i1 = i0 + 1 < length ? i0 + 1 : (loop ? 0 : -1);
    const float l0 = stereo ? s[i0 * 2] : s[i0], r0 = stereo ? s[i0 * 2 + 1] : s[i0];
    const float l1 = i1 < 0 ? 0.0f : stereo ? s[i1 * 2] : s[i1];
    const float r1 = i1 < 0 ? 0.0f : stereo ? s[i1 * 2 + 1] : s[i1];
    bus[i * 2] += (l0 + (l1 - l0) * f) * gl;
    bus[i * 2 + 1] += (r0 + (r1 - r0) * f) * gr;
}

} // namespace

void MixerEngine::MixVoice(int slot, int n, float invN) {
    Voice& v = voices[slot];
    const AudioClipData& clip = *v.clip;
    float* bus = Bus(v.group < MaxGroups && groups[v.group].used ? v.group : 0);
    const Glide glide{v.gainL, v.gainR, (v.targetL - v.gainL) * invN, (v.targetR - v.gainR) * invN};
    const int64_t length = clip.frames;
    const float* s = clip.samples.data();
    const bool stereo = clip.channels == 2;
    const uint64_t step = static_cast<uint64_t>(double(v.rate) * FixedOne);
    double pos = v.position;
    bool ended = false;
    int i = 0;
    while (i < n && !ended) {
        uint64_t at = static_cast<uint64_t>(pos * FixedOne);
        const int stop = i + SamplesInside(at, step, length, n - i);
        if (stop > i) {
            at = stereo ? MixInside<true>(bus, s, at, step, i, stop, glide)
                        : MixInside<false>(bus, s, at, step, i, stop, glide);
            pos = double(at) / FixedOne;
            i = stop;
        }
        if (i >= n)
            break;
        if (pos >= double(length)) {
            if (v.loop && length > 0) {
                pos = std::fmod(pos, double(length));
                continue;
            }
            ended = true;
            break;
        }
        // The gain the glide has reached at sample i, as the inner loops reach it.
        const float gl = glide.startL + glide.stepL * float(i) + glide.stepL;
        const float gr = glide.startR + glide.stepR * float(i) + glide.stepR;
        MixSeam(bus, clip, v.loop, pos, i, gl, gr);
        pos += v.rate;
        ++i;
        if (pos >= double(length)) {
            if (v.loop)
                pos = std::fmod(pos, double(length));
            else
                ended = true;
        }
    }
    v.position = pos;
    v.gainL = v.targetL;
    v.gainR = v.targetR;
    if (ended || v.stopping)
        Finish(slot);
}

void MixerEngine::FilterGroup(Group& g, float* bus, int n, float invN) {
    const float dg = (g.targetGain - g.gain) * invN, dc = (g.targetCoef - g.coef) * invN;
    float gain = g.gain, coef = g.coef, zl = g.stateL, zr = g.stateR;
    if (g.coef >= 1.0f && g.targetCoef >= 1.0f) {
        // An open group only applies its gain; the filter state follows
        // the input, so closing the filter later starts where the sound is.
        zl = bus[n * 2 - 2];
        zr = bus[n * 2 - 1];
        for (int i = 0; i < n; ++i) {
            const float k = gain + dg * float(i + 1);
            bus[i * 2] *= k;
            bus[i * 2 + 1] *= k;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            gain += dg;
            coef += dc;
            // One-pole low-pass; a coefficient of 1 passes the signal unchanged.
            zl += coef * (bus[i * 2] - zl);
            zr += coef * (bus[i * 2 + 1] - zr);
            bus[i * 2] = zl * gain;
            bus[i * 2 + 1] = zr * gain;
        }
    }
    // Denormals would make a silent group expensive.
    g.stateL = std::fabs(zl) < 1e-20f ? 0.0f : zl;
    g.stateR = std::fabs(zr) < 1e-20f ? 0.0f : zr;
    g.gain = g.targetGain;
    g.coef = g.targetCoef;
}

const float* MixerEngine::MixGroups(int n, float invN) {
    float* master = nullptr;
    for (int k = 0; k < orderCount; ++k) {
        const int gi = order[k];
        Group& g = groups[gi];
        float* bus = Bus(gi);
        FilterGroup(g, bus, n, invN);
        if (metering) {
            double sum = 0;
            for (int i = 0; i < n * 2; ++i)
                sum += double(bus[i]) * bus[i];
            meter.groupSumSquares[gi] += sum;
        }
        if (g.parent >= 0 && groups[g.parent].used) {
            float* dst = Bus(g.parent);
            for (int i = 0; i < n * 2; ++i)
                dst[i] += bus[i];
        } else if (!master) {
            master = bus;
        } else {
            for (int i = 0; i < n * 2; ++i)
                master[i] += bus[i];
        }
    }
    return master;
}

void MixerEngine::WriteOutput(const float* master, float* out, int n) {
    double sum = 0;
    float maxStep = meter.maxStep;
    for (int i = 0; i < n; ++i) {
        const float l = master ? std::clamp(master[i * 2], -1.0f, 1.0f) : 0.0f;
        const float r = master ? std::clamp(master[i * 2 + 1], -1.0f, 1.0f) : 0.0f;
        out[i * 2] = l;
        out[i * 2 + 1] = r;
        if (metering) {
            sum += double(l) * l + double(r) * r;
            maxStep = std::max(maxStep, std::max(std::fabs(l - lastL), std::fabs(r - lastR)));
        }
        lastL = l;
        lastR = r;
    }
    if (metering) {
        meter.masterSumSquares += sum;
        meter.frames += n;
        meter.maxStep = maxStep;
    }
}

} // namespace Engine
