#pragma once
// The mixing half of the audio stack, run on whatever thread renders (the
// device's callback thread, or the caller of a measuring or null device).
// The main thread talks to it only through a command queue and reads back
// voice progress from atomics: no lock is taken on the render path, and the
// render path neither allocates nor frees.
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SpscQueue.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class MixerEngine {
public:
    static constexpr int OutputRate = 48000;
    static constexpr int MaxVoices = 256;
    static constexpr int MaxGroups = 16;
    // Gains and filters glide over one block, so no change jumps between two samples.
    static constexpr int BlockFrames = 256;

    struct Command {
        enum class Type : uint8_t { Start, Params, Stop, Seek, Group } type = Type::Params;
        uint16_t index = 0; // voice slot or group index
        uint32_t generation = 0;
        const AudioClipData* clip = nullptr;
        double position = 0; // Start, Seek: frames into the clip
        float gainL = 0, gainR = 0;
        float rate = 1;        // clip frames per output frame
        float lowpassCoef = 1; // Group: one-pole coefficient, 1 = open
        int8_t parent = -1;    // Group: parent group, -1 for the root
        uint8_t group = 0;     // Start, Params: output group
        bool loop = false;
    };

    MixerEngine();
    MixerEngine(const MixerEngine&) = delete;
    MixerEngine& operator=(const MixerEngine&) = delete;

    // ---- main thread
    // False when the queue is full (push again later, in the same order).
    bool Send(const Command& c) { return commands.Push(c); }
    // The generation of the last voice that finished in the slot.
    uint32_t DoneGeneration(int slot) const { return voiceDone[slot].load(std::memory_order_acquire); }
    // Frames into its clip of the voice of that generation; false when the
    // render side has not started it yet (or it is another voice).
    bool Position(int slot, uint32_t generation, double& frames) const;

    // ---- render thread
    // Writes `frames` interleaved stereo frames.
    void Render(float* out, int frames);

    // Measuring: sums of squares per group (after its fader) and of the output,
    // and the largest step between two consecutive output samples.
    struct Meter {
        std::array<double, MaxGroups> groupSumSquares{};
        double masterSumSquares = 0;
        int64_t frames = 0;
        float maxStep = 0;
    };
    void SetMetering(bool on) { metering = on; }
    Meter& GetMeter() { return meter; }

private:
    struct Voice {
        bool active = false;
        bool stopping = false;
        bool loop = false;
        uint32_t generation = 0;
        const AudioClipData* clip = nullptr;
        double position = 0;
        float rate = 1;
        float gainL = 0, gainR = 0; // at the start of the block
        float targetL = 0, targetR = 0;
        uint8_t group = 0;
    };
    struct Group {
        int parent = -1;
        float gain = 1, targetGain = 1;
        float coef = 1, targetCoef = 1;
        float stateL = 0, stateR = 0;
        bool used = false;
    };

    void Apply(const Command& c);
    void Finish(int slot);
    // One block of at most BlockFrames: the voices into their groups' buses,
    // the groups through their filters into their parents, the root to `out`.
    void MixBlock(float* out, int frames);
    void MixVoice(int slot, int frames, float invFrames);
    void FilterGroup(Group& g, float* bus, int frames, float invFrames);
    // The root group's bus, or none when no group is in use.
    const float* MixGroups(int frames, float invFrames);
    void WriteOutput(const float* master, float* out, int frames);
    float* Bus(int group) { return &buses[static_cast<size_t>(group) * BlockFrames * 2]; }

    SpscQueue<Command, 16384> commands;
    std::array<Voice, MaxVoices> voices{};
    std::array<Group, MaxGroups> groups{};
    std::array<std::atomic<uint32_t>, MaxVoices> voiceDone{};
    std::array<std::atomic<uint32_t>, MaxVoices> positionGeneration{};
    std::array<std::atomic<double>, MaxVoices> voicePosition{};
    std::vector<float> buses;           // MaxGroups stereo buffers of BlockFrames
    std::array<int, MaxGroups> order{}; // groups children first
    int orderCount = 0;
    bool orderDirty = true;
    float lastL = 0, lastR = 0;
    bool metering = false;
    Meter meter;
};

} // namespace Engine
