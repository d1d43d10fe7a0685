#pragma once
#include "engine/core/asset/Assets.hpp"

#include <string>
#include <vector>

namespace Engine {

// One group of the mixer's tree; the first group is the root ("Master").
struct AudioMixerGroupSetting {
    FF_STRUCT(AudioMixerGroupSetting)
    std::string Name;
    std::string Parent; // empty for the root
    float Volume = 0;   // dB, when no snapshot says otherwise
};

// A float exposed by name, added in decibels to its group's volume. Entries
// may share a name: setting it sets them all.
struct AudioMixerParameter {
    FF_STRUCT(AudioMixerParameter)
    std::string Name;
    std::string Group;
    float Value = 0; // dB
};

// What a snapshot sets for one group; groups it does not list keep their defaults.
struct AudioMixerSnapshotGroup {
    FF_STRUCT(AudioMixerSnapshotGroup)
    std::string Group;
    float Volume = 0;         // dB
    float Lowpass = 22000.0f; // cut-off in Hz; 22000 or more leaves the sound open
};

struct AudioMixerSnapshotSetting {
    FF_STRUCT(AudioMixerSnapshotSetting)
    std::string Name;
    std::vector<AudioMixerSnapshotGroup> Groups;
};

class AudioMixer;

// A named state of every group's volume and low-pass, reached by a timed transition.
class AudioMixerSnapshot {
public:
    const std::string& Name() const { return name; }
    AudioMixer* Mixer() const { return mixer; }
    // Glides every group from where it is now to this snapshot over `seconds`
    // of unscaled time (0 or less: at once).
    void TransitionTo(float seconds);

private:
    friend class AudioMixer;
    std::string name;
    AudioMixer* mixer = nullptr;
    std::vector<float> volume, lowpass; // per group
};

// The mixer: a group tree with exposed decibel parameters and snapshots. A data asset:
//   {"type": "Engine.AudioMixer",
//    "Groups": [{"Name": "Master"}, {"Name": "Music", "Parent": "Master"}],
//    "Parameters": [{"Name": "musicVol", "Group": "Music"}],
//    "Snapshots": [{"Name": "Main"}, {"Name": "Pause", "Groups": [{"Group": "Music", "Volume": -10,
//    "Lowpass": 1200}]}]}
// The engine mixes through the mixer that was loaded first (or the one made current).
class AudioMixer : public Asset {
    FF_OBJECT(AudioMixer)
public:
    AudioMixer() = default;
    ~AudioMixer() override;

    std::vector<AudioMixerGroupSetting> Groups;
    std::vector<AudioMixerParameter> Parameters;
    std::vector<AudioMixerSnapshotSetting> Snapshots;

    // False for a name that is not exposed.
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;
    AudioMixerSnapshot* FindSnapshot(const std::string& name);
    // Group index by name, -1 when absent.
    int FindGroup(const std::string& name) const;
    int GroupCount() const { return static_cast<int>(Groups.size()); }
    int GroupParent(int group) const { return parents[static_cast<size_t>(group)]; }

    // The state the audio thread is steered to at `unscaledTime`: per group
    // the linear gain (its own volume and parameters, not its parents') and
    // the low-pass cut-off in Hz.
    void Evaluate(double unscaledTime, std::vector<float>& gain, std::vector<float>& lowpassHz);
    // Counts every change, so the engine sends group settings only when they move.
    uint64_t Revision() const { return revision; }
    bool InTransition() const { return transitioning; }
    // The snapshot last transitioned to (the first one after loading).
    const AudioMixerSnapshot* TargetSnapshot() const { return target; }

    // Makes this the mixer the engine plays through.
    void MakeCurrent();
    // Builds the runtime state from the settings (after loading, or after
    // settings were changed by code).
    void Rebuild();

protected:
    void OnLoaded() override;

private:
    friend class AudioMixerSnapshot;
    void BeginTransition(const AudioMixerSnapshot& to, float seconds);
    void CurrentState(double now, std::vector<float>& volume, std::vector<float>& lowpass) const;

    std::vector<int> parents;
    std::vector<float> paramValues;
    std::vector<int> paramGroups;
    std::vector<AudioMixerSnapshot> snapshots;
    std::vector<float> fromVolume, fromLowpass, toVolume, toLowpass;
    double transitionStart = 0;
    float transitionLength = 0;
    bool transitioning = false;
    const AudioMixerSnapshot* target = nullptr;
    uint64_t revision = 1;
};

// dB to linear gain; -80 dB and below is silence.
float DecibelToGain(float db);

} // namespace Engine
