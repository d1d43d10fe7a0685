/*
 * Computes a linear gain and a low-pass cut-off per mixer group for a given moment. Rebuild
 * resolves the names in the settings into arrays indexed by group, and Evaluate works from those
 * arrays. Volumes stay in decibels while snapshots are blended and parameters added, and the sum
 * is converted to gain last. Settings filled in by code need a Rebuild before they take effect,
 * while loading runs it by itself.
 */
#include "engine/audio/AudioMixer.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
constexpr float OpenLowpass = 22000.0f;
constexpr float MinLowpass = 10.0f;
} // namespace

// Each 20 dB is a factor of ten: 0 gives 1, -20 gives 0.1, and anything above 24 is held at about
// 15.85.
float DecibelToGain(float db) {
    if (!(db > -80.0f)) // NaN as well
        return 0.0f;
    return std::pow(10.0f, std::min(db, 24.0f) / 20.0f);
}

// A snapshot that belongs to no mixer, such as a default-constructed one, ignores the call.
void AudioMixerSnapshot::TransitionTo(float seconds) {
    if (mixer)
        mixer->BeginTransition(*this, seconds);
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::OnLoaded() {
    Rebuild();
    // Without a current world the mixer is still built, but not put forward as the one to play
    // through.
    if (World* w = World::Current()) {
        AudioSystem& audio = w->GetOrAddSystem<AudioSystem>();
        if (!audio.CurrentMixer())
            audio.SetCurrentMixer(this);
    }
}

void AudioMixer::MakeCurrent() {
    World::Get().GetOrAddSystem<AudioSystem>().SetCurrentMixer(this);
}

// Resets the runtime state: parameters return to their configured values, a running transition is
// dropped and the first snapshot applies. Pointers obtained earlier from FindSnapshot do not
// survive, as the snapshots are made anew.
void AudioMixer::Rebuild() {
    const size_t n = Groups.size();
    if (n > 16)
        Log::Error("Audio mixer '{0}' has {1} groups; the first 16 are mixed", GetName(), n);
    parents.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const int p = Groups[i].Parent.empty() ? -1 : FindGroup(Groups[i].Parent);
        if (!Groups[i].Parent.empty() && (p < 0 || p >= static_cast<int>(i)))
            // Parents come first, so the tree can have no cycle.
            Log::Error("Audio mixer '{0}': group '{1}' names the parent '{2}', which is not an earlier group",
                       GetName(), Groups[i].Name, Groups[i].Parent);
        // A rejected parent is stored as -1, like no parent at all. Every stored index is
        // therefore lower than its child's, and a pass in index order meets parents first.
        parents[i] = p >= 0 && p < static_cast<int>(i) ? p : -1;
    }
    paramValues.clear();
    paramGroups.clear();
    for (const AudioMixerParameter& p : Parameters) {
        const int g = FindGroup(p.Group);
        if (g < 0)
            Log::Error("Audio mixer '{0}': parameter '{1}' names the group '{2}', which does not exist",
                       GetName(), p.Name, p.Group);
        // Stored even when it is -1, so that both arrays keep the same indices as Parameters;
        // Evaluate skips the negative ones.
        paramGroups.push_back(g);
        paramValues.push_back(p.Value);
    }
    snapshots.clear();
    snapshots.reserve(Snapshots.size());
    for (const AudioMixerSnapshotSetting& s : Snapshots) {
        AudioMixerSnapshot snap;
        snap.name = s.Name;
        snap.mixer = this;
        // Starts from the groups' own volumes with the filter open, so a snapshot has a value for
        // every group, listed or not.
        snap.volume.resize(n);
        snap.lowpass.assign(n, OpenLowpass);
        for (size_t i = 0; i < n; ++i)
            snap.volume[i] = Groups[i].Volume;
        for (const AudioMixerSnapshotGroup& g : s.Groups) {
            const int gi = FindGroup(g.Group);
            if (gi < 0) {
                Log::Error("Audio mixer '{0}': snapshot '{1}' names the group '{2}', which does not exist",
                           GetName(), s.Name, g.Group);
                continue;
            }
            snap.volume[static_cast<size_t>(gi)] = g.Volume;
            // The lower bound keeps the cut-off above zero, because CurrentState takes its
            // logarithm.
            snap.lowpass[static_cast<size_t>(gi)] = std::clamp(g.Lowpass, MinLowpass, OpenLowpass);
        }
        snapshots.push_back(std::move(snap));
    }
    // Points into the vector, so it is taken only after the last push_back, when the elements no
    // longer move.
    target = snapshots.empty() ? nullptr : &snapshots.front();
    if (!snapshots.empty()) {
        toVolume = snapshots.front().volume;
        toLowpass = snapshots.front().lowpass;
    } else {
        toVolume.resize(n);
        for (size_t i = 0; i < n; ++i)
            toVolume[i] = Groups[i].Volume;
        toLowpass.assign(n, OpenLowpass);
    }
    fromVolume = toVolume;
    fromLowpass = toLowpass;
    transitioning = false;
    ++revision;
}

// Among groups that share a name the first one is found.
int AudioMixer::FindGroup(const std::string& name) const {
    for (size_t i = 0; i < Groups.size(); ++i)
        if (Groups[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
    // One name may drive several groups (the sound volume steers effects and UI).
    bool found = false;
    // The second bound covers entries added to Parameters since the last Rebuild, which have no
    // runtime value yet.
    for (size_t i = 0; i < Parameters.size() && i < paramValues.size(); ++i)
        if (Parameters[i].Name == name) {
            // NaN or infinity would carry through the sum in Evaluate, so -80 is stored, which
            // silences a group that stands at 0 dB.
            paramValues[i] = std::isfinite(value) ? value : -80.0f;
            found = true;
        }
    if (found)
        ++revision;
    return found;
}

bool AudioMixer::GetFloat(const std::string& name, float& value) const {
    // The first match answers; entries sharing a name may differ until SetFloat has set them
    // alike.
    for (size_t i = 0; i < Parameters.size() && i < paramValues.size(); ++i)
        if (Parameters[i].Name == name) {
            value = paramValues[i];
            return true;
        }
    return false;
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(const std::string& name) {
    for (AudioMixerSnapshot& s : snapshots)
        if (s.name == name)
            return &s;
    return nullptr;
}

void AudioMixer::CurrentState(double now, std::vector<float>& volume, std::vector<float>& lowpass) const {
    volume = toVolume;
    lowpass = toLowpass;
    if (!transitioning)
        return;
    const float t = static_cast<float>(std::clamp((now - transitionStart) / transitionLength, 0.0, 1.0));
    for (size_t i = 0; i < volume.size(); ++i) {
        volume[i] = fromVolume[i] + (toVolume[i] - fromVolume[i]) * t;
        // Cut-offs glide in octaves, as the ear hears them.
        const float a = std::log2(fromLowpass[i]), b = std::log2(toLowpass[i]);
        // Halfway from 22000 Hz to 1200 Hz this gives about 5138 Hz, where a linear blend would
        // give 11600.
        lowpass[i] = std::exp2(a + (b - a) * t);
    }
}

void AudioMixer::BeginTransition(const AudioMixerSnapshot& to, float seconds) {
    const double now = Time::UnscaledTime();
    CurrentState(now, fromVolume, fromLowpass);
    toVolume = to.volume;
    toLowpass = to.lowpass;
    target = &to;
    // A zero or negative duration arrives at once instead of dividing by it.
    transitioning = seconds > 0 && std::isfinite(seconds);
    transitionStart = now;
    // When nothing glides the length is 0, and CurrentState returns before it would divide by it.
    transitionLength = transitioning ? seconds : 0.0f;
    ++revision;
}

void AudioMixer::Evaluate(double unscaledTime, std::vector<float>& gain, std::vector<float>& lowpassHz) {
    std::vector<float> volume;
    CurrentState(unscaledTime, volume, lowpassHz);
    // Values move with time during a glide, so each call counts as a change. The call that finds
    // the time used up counts too, so the end state is still noticed, and then switches the glide
    // off.
    if (transitioning) {
        ++revision;
        if (unscaledTime - transitionStart >= transitionLength) {
            fromVolume = toVolume;
            fromLowpass = toLowpass;
            transitioning = false;
        }
    }
    // Parameters on one group add up: -6 and -4 on a group at 0 dB make -10 dB, a gain of about
    // 0.316.
    for (size_t i = 0; i < paramGroups.size(); ++i)
        if (paramGroups[i] >= 0)
            volume[static_cast<size_t>(paramGroups[i])] += paramValues[i];
    gain.resize(volume.size());
    for (size_t i = 0; i < volume.size(); ++i)
        gain[i] = DecibelToGain(volume[i]);
}

FF_STRUCT_TYPE(AudioMixerGroupSetting, "Engine.AudioMixerGroupSetting") {
    t.Field("Name", &AudioMixerGroupSetting::Name)
        .Field("Parent", &AudioMixerGroupSetting::Parent)
        .Field("Volume", &AudioMixerGroupSetting::Volume);
}

FF_STRUCT_TYPE(AudioMixerParameter, "Engine.AudioMixerParameter") {
    t.Field("Name", &AudioMixerParameter::Name)
        .Field("Group", &AudioMixerParameter::Group)
        .Field("Value", &AudioMixerParameter::Value);
}

FF_STRUCT_TYPE(AudioMixerSnapshotGroup, "Engine.AudioMixerSnapshotGroup") {
    t.Field("Group", &AudioMixerSnapshotGroup::Group)
        .Field("Volume", &AudioMixerSnapshotGroup::Volume)
        .Field("Lowpass", &AudioMixerSnapshotGroup::Lowpass);
}

FF_STRUCT_TYPE(AudioMixerSnapshotSetting, "Engine.AudioMixerSnapshotSetting") {
    t.Field("Name", &AudioMixerSnapshotSetting::Name).Field("Groups", &AudioMixerSnapshotSetting::Groups);
}

// The strings are the keys used in the asset's JSON, so renaming one cuts off assets already
// written with it.
FF_TYPE(AudioMixer, "Engine.AudioMixer", Asset) {
    t.Field("Groups", &AudioMixer::Groups)
        .Field("Parameters", &AudioMixer::Parameters)
        .Field("Snapshots", &AudioMixer::Snapshots);
}

} // namespace Engine
