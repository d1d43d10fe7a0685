/*
 * Gives a game object a handle on its sounds, while the audio system owns the voices that play
 * them. Each handle is a slot and a generation, so a voice that has ended is recognised even when
 * its slot is reused. The main voice and the one-shots are kept apart, which lets the clip restart
 * without cutting the one-shots. While no clip plays, the start time stands in for the position.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>

namespace Engine {

AudioSource::~AudioSource() {
    if (!registered)
        return;
    if (World* w = World::Current())
        if (AudioSystem* audio = w->FindSystem<AudioSystem>()) {
            audio->StopVoices(*this);
            // The system keeps a plain pointer to this source and follows it every late frame, so
            // it must be dropped before the memory goes.
            audio->Unregister(this);
        }
}

void AudioSource::Awake() {
    if (PlayOnAwake)
        Play();
}

void AudioSource::OnDisable() {
    if (main.slot >= 0 || !oneShots.empty())
        Stop();
}

void AudioSource::Play() {
    AudioSystem& audio = AudioSystem::Get();
    if (main.slot >= 0) {
        // Only the clip restarts; one-shots play on.
        std::vector<Voice> keep = std::move(oneShots);
        oneShots.clear();
        audio.StopVoices(*this);
        oneShots = std::move(keep);
    }
    // A set time serves one Play only, and is used up even when the checks below refuse to start.
    const float start = startTime;
    startTime = 0;
    if (!Clip || !Clip->IsValid() || !IsActiveAndEnabled())
        return;
    // The position is in clip frames: 0.5 seconds of a 44100 Hz clip is frame 22050.
    audio.StartVoice(*this, *Clip, 1.0f, double(start) * Clip->Frequency(), false);
}

void AudioSource::Stop() {
    startTime = 0;
    if (World* w = World::Current())
        if (AudioSystem* audio = w->FindSystem<AudioSystem>())
            audio->StopVoices(*this);
}

bool AudioSource::IsPlaying() const {
    if (main.slot < 0)
        return false;
    World* w = World::Current();
    AudioSystem* audio = w ? w->FindSystem<AudioSystem>() : nullptr;
    // The slot stays set after a clip ends until the next late frame clears it, so the system is
    // asked too.
    return audio && audio->VoiceLive(main.slot, main.generation);
}

float AudioSource::GetTime() const {
    if (IsPlaying()) {
        double frames = 0;
        if (AudioSystem::Get().VoicePosition(main.slot, main.generation, frames))
            return static_cast<float>(frames / std::max(1, main.frequency));
    }
    return startTime;
}

void AudioSource::SetTime(float seconds) {
    seconds = std::max(0.0f, seconds);
    if (IsPlaying())
        AudioSystem::Get().SeekVoice(main.slot, main.generation, double(seconds) * main.frequency);
    else
        startTime = seconds;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (!clip || !clip->IsValid() || !IsActiveAndEnabled())
        return;
    AudioSystem::Get().StartVoice(*this, *clip, std::max(0.0f, volumeScale), 0.0, true);
}

FF_TYPE(AudioSource, "Engine.AudioSource", Behaviour) {
    t.Field("Clip", &AudioSource::Clip)
        .Field("Loop", &AudioSource::Loop)
        .Field("PlayOnAwake", &AudioSource::PlayOnAwake)
        .Field("Mute", &AudioSource::Mute)
        .Field("Volume", &AudioSource::Volume)
        .Field("Pitch", &AudioSource::Pitch)
        .Field("SpatialBlend", &AudioSource::SpatialBlend)
        .Field("MinDistance", &AudioSource::MinDistance)
        .Field("MaxDistance", &AudioSource::MaxDistance)
        .Field("OutputGroup", &AudioSource::OutputGroup);
}

} // namespace Engine
