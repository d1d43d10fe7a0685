#pragma once
#include "engine/audio/MixerEngine.hpp"
#include "engine/core/world/World.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Engine {

class AudioMixer;
class AudioSource;

// The engine's audio: sends the sources and the current mixer to the mixing
// engine every frame, and owns the output device.
//
// Devices: the null device (the default, and what a dummy driver or a machine
// without sound gets) renders into nothing as the frame clock advances, so
// clips end on time without a sound card; the SDL device renders 48 kHz stereo
// on SDL's audio thread; the measuring device renders only when a caller pulls
// frames, and meters every group.
class AudioSystem : public EngineSystem {
public:
    enum class DeviceKind { Null, Output, Measuring };

    AudioSystem();
    ~AudioSystem() override;

    static AudioSystem& Get(); // of the current world

    int Order() const override { return 50; }
    void OnLateFrame() override;

    // ---- devices
    // Opens the sound card at 48 kHz stereo (or what SDL_AUDIODRIVER names,
    // "disk" writing to a file); false (silently, the null device stays) when
    // the driver is the dummy one or no device opens.
    bool OpenOutputDevice();
    void CloseOutputDevice();
    void UseMeasuringDevice();
    DeviceKind Device() const { return device; }

    // ---- measuring device
    struct Levels {
        std::vector<float> groupRms; // per group of the current mixer, after its fader
        float masterRms = 0;
        float maxStep = 0; // largest jump between two consecutive output samples
        int64_t frames = 0;
        float GroupDb(int group) const;
        float MasterDb() const;
    };
    // Renders `frames` on the calling thread and measures them (measuring device only).
    Levels Pull(int frames, std::vector<float>* output = nullptr);
    // Renders `frames` without measuring; the figures of the benchmark.
    void Render(float* out, int frames) { engine->Render(out, frames); }

    // Where sounds are heard from: the main camera, else the origin facing +Z.
    struct Listener {
        Vector3 position{0, 0, 0};
        Vector3 right{1, 0, 0};
    };
    static Listener CurrentListener();

    // ---- mixer
    AudioMixer* CurrentMixer() const;
    void SetCurrentMixer(AudioMixer* mixer);

    // ---- used by AudioSource
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    bool StartVoice(AudioSource& s, AudioClip& clip, float scale, double startFrames, bool oneShot);
    void StopVoices(AudioSource& s);
    bool VoiceLive(int slot, uint32_t generation) const;
    bool VoicePosition(int slot, uint32_t generation, double& frames) const;
    void SeekVoice(int slot, uint32_t generation, double frames);
    int LiveVoiceCount() const { return liveVoices; }

private:
    struct Slot {
        uint32_t generation = 0;
        bool inUse = false;
        std::shared_ptr<const AudioClipData> clip; // kept until the render side lets go
    };
    void Send(const MixerEngine::Command& c);
    void FlushBacklog();
    void ReleaseSlot(int slot);
    void CollectFreedSlots();
    void SendMixer();
    void UpdateSource(AudioSource& s, const Listener& l);
    template <class V> void UpdateVoice(AudioSource& s, V& v, float gl, float gr, int group, bool loop);
    int GroupOf(const AudioSource& s);

    std::unique_ptr<MixerEngine> engine;
    DeviceKind device = DeviceKind::Null;
    uint32_t sdlDevice = 0;
    std::vector<Slot> slots;
    std::vector<int> freeSlots, releasing;
    int liveVoices = 0;
    std::deque<MixerEngine::Command> backlog;
    std::vector<AudioSource*> sources;
    Ref<AudioMixer> mixer;
    const AudioMixer* sentMixer = nullptr;
    uint64_t sentRevision = 0;
    std::vector<float> gains, lowpass;
    std::vector<float> scratch;
    double pendingFrames = 0;
    std::set<std::pair<std::string, std::string>> reportedGroups; // (source template, unknown group)
};

} // namespace Engine
