#pragma once
#include "template/global/sound/IChannelManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/global/sound/Playback.hpp"
#include "template/global/sound/RingQueue.hpp"
#include "template/global/sound/RuntimeSoundInfo.hpp"

#include "template/common/pool/IPoolManager.hpp"
#include "template/global/database/IDatabaseManager.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quorvane::Template::Global::Sound {

// The application-wide audio service: sound types become pooled, channel
// limited playbacks addressed by id; the manager drives the mixer's volumes
// and its pause snapshot.
//
// Playbacks are shared between the id map and the visit queue, and every
// deletion goes through one idempotent path (DeletePlayback: channel slot,
// map, Destroy). A playback deleted outside the per-frame pass (at the end of
// a crossfade, or at a scene unload) is thus out of the map at once, leaves
// the queue when its turn comes (a destroyed playback is dropped, not
// visited), is destroyed once and never reaches its former source again.
class SoundManager : public Engine::Behaviour, public ISoundManager {
    FF_OBJECT(SoundManager)
public:
    static constexpr int MaxSoundHandlesPerUpdate = 20;
    static constexpr int MaxCrossfadeHandlesPerUpdate = 20;
    static constexpr float MinDecibelLevel = -80.0f;
    static constexpr const char* MasterVolumeKey = "masterVol";
    static constexpr const char* SoundVolumeKey = "soundVol";
    static constexpr const char* MusicVolumeKey = "musicVol";
    static constexpr float SnapshotTransitionTime = 0.1f;
    static constexpr const char* mainSnapshotName = "Main";
    static constexpr const char* pauseSnapshotName = "Pause";

    struct Crossfade {
        float Progress = 0;
        float Time = 0;
        std::shared_ptr<Playback> From;
        std::shared_ptr<Playback> To;
    };

    void PostResolved() override;

    void PlayOneShotUI(const std::string& type) override;
    int Play(const std::string& type, float additionalClipLength) override;
    int Play(const std::string& type, const Engine::Vector3& position, float additionalClipLength) override;
    int Play(const std::string& type, Engine::Transform* target, float additionalClipLength) override;
    int CrossfadeTo(int playbackId, const std::string& type, float time) override;
    float GetDistanceToPoint(int playbackId, const Engine::Vector3& point) override;
    float GetTimeToEnd(int playbackId) override;
    bool IsPlaying(int playbackId) override;
    void Stop(int playbackId) override;
    void SetPitch(int playbackId, float pitch) override;
    void SetVolume(int playbackId, float volume) override;
    void SetSpatialBlend(int playbackId, float spatialBlend) override;
    void SetParams(int playbackId, float volume, float pitch) override;
    void SetTarget(int playbackId, Engine::Transform* target) override;
    void SetPause(ISoundPauseChanger* changer, bool paused) override;
    void ToggleNotDestroyableState(int playbackId, bool state) override;
    float GetMusicVolume() override { return curMusicVolume; }
    float GetSoundVolume() override { return curSoundVolume; }
    bool GetEnableSoundStatus() override { return soundStatus; }
    void SetMusicVolume(float volume) override;
    void SetSoundVolume(float volume) override;
    void SetEnableSoundsStatus(bool status) override;

    static float VolumeNormalizeToDecibel(float volume);

    // Scene settings.
    Engine::Ref<Engine::AudioMixer> Mixer;
    Engine::Ref<Engine::AudioSource> uiSoundEmitter;

    // Injected.
    Common::Pool::IPoolManager* poolManager = nullptr;
    Preference::IPreferenceManager* preferenceManager = nullptr;
    Kestrin::Core::KestrinContext* context = nullptr;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    Database::IDatabaseManager* databaseManager = nullptr;
    IChannelManager* channelManager = nullptr;

    // For tests and diagnostics.
    size_t LivePlaybackCount() const { return activePlaybackMap.size(); }
    size_t QueuedPlaybackCount() const { return playbackQueue.size(); }
    size_t CrossfadeCount() const { return crossfadeQueue.size(); }
    size_t PauseChangerCount() const { return pauseChangers.size(); }
    Playback* FindPlayback(int playbackId);
    static void ResetIdCounter() { playbackIdCounter = 0; }

    // The per-frame pass: up to MaxSoundHandlesPerUpdate playbacks, then up
    // to MaxCrossfadeHandlesPerUpdate crossfades (public for the benchmark).
    void Update() override;

protected:
    void Start() override;

private:
    int StartPlayback(const std::string& type, int form, const Engine::Vector3& position,
                      Engine::Transform* target, float additionalClipLength);
    RuntimeSoundInfo LookUp(const std::string& type);
    void DeletePlayback(const std::shared_ptr<Playback>& playback);
    void AdvanceCrossfades();
    void LoadVolumes();
    void OnSceneUnload(const LoadScene::SceneEventParametrs& parameters);
    void SetMixerFloat(const char* name, float db);

    static int playbackIdCounter;
    Engine::AudioMixerSnapshot* normalSnapshot = nullptr;
    Engine::AudioMixerSnapshot* pausedSnapshot = nullptr;
    std::unordered_set<int> deletePlaybackIdSet;
    std::unordered_map<int, std::shared_ptr<Playback>> activePlaybackMap;
    // Turned over every frame: rings that keep their slots, where a deque
    // would take and free a block every few dozen turns while sounds play.
    RingQueue<std::shared_ptr<Playback>> playbackQueue;
    RingQueue<Crossfade> crossfadeQueue;
    std::vector<ISoundPauseChanger*> pauseChangers;
    std::vector<int> notDestroyableSounds;
    std::vector<int> toDestroyCache;
    bool soundStatus = true;
    float curMasterVolume = 1, curMusicVolume = 0.25f, curSoundVolume = 0.5f;
    bool isPostResolved = false;
};

} // namespace Quorvane::Template::Global::Sound
