/*
 * Turns a sound type into a playing source. For Play, the database gives a clip and a source
 * template, the channel manager grants a slot, the pool supplies the source, and the caller gets
 * an id for later calls, or -1 on refusal. A started playback enters both the id map, which
 * answers calls by id, and the ring queue, through which Update visits a limited number each
 * frame. Stop only marks an id; the mark is acted on at that playback's turn. Volumes take a
 * separate path, from preferences through decibels to the mixer.
 */
#include "template/global/sound/SoundManager.hpp"

#include "template/common/keys/OptionsKeysContainer.hpp"
#include "template/global/sound/SoundInfo.hpp"
#include "template/selective_strings/SoundType.hpp"

#include "engine/core/time/Time.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Template::Global::Sound {

using Common::KeysContrainers::OptionsKeysContainer;
using SelectiveStrings::SoundType;

// Holds the last id handed out, shared by every instance. The first sound gets 1, so neither 0 nor
// the refusal value -1 names a playback.
int SoundManager::playbackIdCounter = 0;

namespace {
// The three forms of Play. StartPlayback uses the form to choose both the place reported to the
// channel manager and the Playback constructor.
constexpr int PositionLess = 0, Positional = 1, Targeted = 2;
} // namespace

void SoundManager::PostResolved() {
    if (loadSceneManager)
        loadSceneManager->AddListener<LoadScene::UnloadSceneEvent>(
            LoadScene::ILoadSceneManager::Listener::Bind<&SoundManager::OnSceneUnload>(this),
            Common::EventController::EventContextType::Global);
    // Without a mixer both snapshots stay null, and SetPause then records its changers but starts
    // no transition.
    if (Engine::AudioMixer* mixer = Mixer.Get()) {
        mixer->MakeCurrent();
        normalSnapshot = mixer->FindSnapshot(mainSnapshotName);
        pausedSnapshot = mixer->FindSnapshot(pauseSnapshotName);
    }
    // Comes after the mixer block, so the stored volumes reach a mixer that has already been made
    // current.
    LoadVolumes();
    isPostResolved = true;
}

// Applies the stored volumes a second time, but only if PostResolved has run.
void SoundManager::Start() {
    if (isPostResolved)
        LoadVolumes();
}

// Goes through the public setters, so each value reaches the cached field and the mixer and is
// also written back. A missing preference is therefore stored with its default: sounds on, music
// 0.25, sounds 0.5.
void SoundManager::LoadVolumes() {
    if (!preferenceManager)
        return;
    SetEnableSoundsStatus(preferenceManager->LoadValue<bool>(OptionsKeysContainer::MasterVolumeKey, true));
    SetMusicVolume(preferenceManager->LoadValue<float>(OptionsKeysContainer::MusicVolumeKey, 0.25f));
    SetSoundVolume(preferenceManager->LoadValue<float>(OptionsKeysContainer::SoundVolumeKey, 0.5f));
}

// ---------------------------------------------------------------------------
// Volumes

float SoundManager::VolumeNormalizeToDecibel(float volume) {
    // The logarithm of zero is minus infinity, so a volume of practically zero maps to the -80 dB
    // floor instead. Otherwise 1 gives 0 dB, 0.5 about -6 dB and 0.25 about -12 dB.
    if (std::fabs(volume) <= 8 * std::numeric_limits<float>::min())
        return MinDecibelLevel;
    return 20.0f * std::log10(volume);
}

void SoundManager::SetMixerFloat(const char* name, float db) {
    if (Engine::AudioMixer* mixer = Mixer.Get())
        mixer->SetFloat(name, db);
}

void SoundManager::SetMusicVolume(float volume) {
    curMusicVolume = volume;
    // The unqualified key is this class's mixer parameter name; the one from OptionsKeysContainer
    // below is the preference key. The two must not be swapped.
    SetMixerFloat(MusicVolumeKey, VolumeNormalizeToDecibel(volume));
    if (preferenceManager)
        preferenceManager->SaveValue<float>(OptionsKeysContainer::MusicVolumeKey, volume);
}

void SoundManager::SetSoundVolume(float volume) {
    curSoundVolume = volume;
    SetMixerFloat(SoundVolumeKey, VolumeNormalizeToDecibel(volume));
    if (preferenceManager)
        preferenceManager->SaveValue<float>(OptionsKeysContainer::SoundVolumeKey, volume);
}

void SoundManager::SetEnableSoundsStatus(bool status) {
    soundStatus = status;
    // The switch works as a master volume of 1 or 0, which reaches the mixer as 0 dB or -80 dB.
    // Music and sound levels keep their own values, so switching back on restores the earlier mix.
    curMasterVolume = status ? 1.0f : 0.0f;
    SetMixerFloat(MasterVolumeKey, VolumeNormalizeToDecibel(curMasterVolume));
    if (preferenceManager)
        preferenceManager->SaveValue<bool>(OptionsKeysContainer::MasterVolumeKey, status);
}

// ---------------------------------------------------------------------------
// Starting sounds

RuntimeSoundInfo SoundManager::LookUp(const std::string& type) {
    // A type without a sound info is the database's error, not caught here.
    return databaseManager->GetInfo<SoundInfo>(type).GetRuntimeSoundInfo();
}

// Takes no channel slot, pooled source or id, so a sound started here can't be stopped or adjusted
// through the calls that take a playback id.
void SoundManager::PlayOneShotUI(const std::string& type) {
    if (type.empty() || type == SoundType::None)
        return;
    const RuntimeSoundInfo info = LookUp(type);
    if (Engine::AudioSource* emitter = uiSoundEmitter.Get())
        emitter->PlayOneShot(info.Clip);
}

int SoundManager::Play(const std::string& type, float additionalClipLength) {
    return StartPlayback(type, PositionLess, Engine::Vector3(0, 0, 0), nullptr, additionalClipLength);
}

int SoundManager::Play(const std::string& type, const Engine::Vector3& position, float additionalClipLength) {
    return StartPlayback(type, Positional, position, nullptr, additionalClipLength);
}

int SoundManager::Play(const std::string& type, Engine::Transform* target, float additionalClipLength) {
    return StartPlayback(type, Targeted, Engine::Vector3(0, 0, 0), target, additionalClipLength);
}

int SoundManager::StartPlayback(const std::string& type, int form, const Engine::Vector3& position,
                                Engine::Transform* target, float additionalClipLength) {
    if (type == SoundType::None || (form != Targeted && type.empty()))
        return -1;
    // The id the sound gets if it plays: the channel and the playback are
    // made with it, and it is taken only once both are.
    const int id = playbackIdCounter + 1;
    const RuntimeSoundInfo info = LookUp(type);
    // A clip that failed to load (its file was named in one error then) plays
    // nothing: the sound is refused like a full channel.
    if (!info.Clip || !info.Clip->IsValid() || !info.SourcePrefab)
        return -1;
    // A targeted sound reports the target's position at this moment. A null target counts as the
    // origin here, and below it gets the constructor without a place.
    const Engine::Vector3 where = form == Positional           ? position
                                  : form == Targeted && target ? target->GetPosition()
                                                               : Engine::Vector3(0, 0, 0);
    // The slot is claimed before a source is taken from the pool, so a refusal by the channel
    // manager leaves nothing to give back.
    if (!channelManager || !channelManager->FillChannelWith(info, id, where))
        return -1;
    std::shared_ptr<Playback> playback;
    if (form == Positional)
        playback = std::make_shared<Playback>(id, poolManager, info, position, additionalClipLength);
    else if (form == Targeted && target)
        playback = std::make_shared<Playback>(id, poolManager, info, target, additionalClipLength);
    else
        playback = std::make_shared<Playback>(id, poolManager, info, additionalClipLength);
    if (!playback->HasSource()) {
        // The pool had no source to give: nothing plays, nothing stays counted.
        channelManager->CleatChannelFrom(id);
        return -1;
    }
    // Only now is the id used up. If the counter is 4 and a play is refused, it stays 4 and the
    // next attempt tries 5 again.
    playbackIdCounter = id;
    // Map and queue share ownership. The playback must be in both: the map makes it reachable by
    // id, and the queue gets it updated and, once expired, deleted.
    activePlaybackMap[id] = playback;
    playbackQueue.push_back(playback);
    return id;
}

// Starts the new sound without a position and without asking the channel manager for a slot. It
// returns -1 if the old id is no longer live, and the old sound then goes on unchanged. The fade
// itself is carried out by AdvanceCrossfades.
int SoundManager::CrossfadeTo(int playbackId, const std::string& type, float time) {
    if (type == SoundType::None)
        return -1;
    auto from = activePlaybackMap.find(playbackId);
    if (from == activePlaybackMap.end())
        return -1;
    const int id = playbackIdCounter + 1; // taken once the playback is made
    const RuntimeSoundInfo info = LookUp(type);
    if (!info.Clip || !info.Clip->IsValid() || !info.SourcePrefab)
        return -1;
    auto playback = std::make_shared<Playback>(id, poolManager, info, 0.0f);
    if (!playback->HasSource())
        return -1;
    playbackIdCounter = id;
    activePlaybackMap[id] = playback;
    playbackQueue.push_back(playback);
    crossfadeQueue.push_back(Crossfade{0.0f, time, from->second, playback});
    return id;
}

// ---------------------------------------------------------------------------
// Queries and setters

Playback* SoundManager::FindPlayback(int playbackId) {
    auto it = activePlaybackMap.find(playbackId);
    return it == activePlaybackMap.end() ? nullptr : it->second.get();
}

float SoundManager::GetDistanceToPoint(int playbackId, const Engine::Vector3& point) {
    Playback* p = FindPlayback(playbackId);
    // An unknown id counts as infinitely far away, so a caller looking for the nearest sound never
    // picks it.
    return p ? p->GetDistanceToPoint(point) : std::numeric_limits<float>::infinity();
}

float SoundManager::GetTimeToEnd(int playbackId) {
    Playback* p = FindPlayback(playbackId);
    return p ? p->GetTimeToEnd() : 0.0f;
}

bool SoundManager::IsPlaying(int playbackId) {
    // Stays true after Stop until the per-frame pass reaches the playback and removes it from the
    // map.
    return activePlaybackMap.count(playbackId) != 0;
}

void SoundManager::Stop(int playbackId) {
    // Only live ids are marked. DeletePlayback clears the mark, so marks for finished sounds don't
    // pile up.
    if (activePlaybackMap.count(playbackId))
        deletePlaybackIdSet.insert(playbackId);
}

void SoundManager::SetPitch(int playbackId, float pitch) {
    if (Playback* p = FindPlayback(playbackId))
        p->SetPitch(pitch);
}

void SoundManager::SetVolume(int playbackId, float volume) {
    if (Playback* p = FindPlayback(playbackId))
        p->SetVolume(volume);
}

void SoundManager::SetSpatialBlend(int playbackId, float spatialBlend) {
    if (Playback* p = FindPlayback(playbackId))
        p->SetSpatialBlend(spatialBlend);
}

void SoundManager::SetParams(int playbackId, float volume, float pitch) {
    if (Playback* p = FindPlayback(playbackId)) {
        p->SetVolume(volume);
        p->SetPitch(pitch);
    }
}

void SoundManager::SetTarget(int playbackId, Engine::Transform* target) {
    if (Playback* p = FindPlayback(playbackId))
        p->SetTarget(target);
}

void SoundManager::SetPause(ISoundPauseChanger* changer, bool paused) {
    // Changers are compared by address and never dereferenced, and each is listed at most once. If
    // A and B both pause, releasing A keeps the paused snapshot, and only releasing B as well
    // returns to the normal one.
    auto it = std::find(pauseChangers.begin(), pauseChangers.end(), changer);
    if (!paused && it != pauseChangers.end())
        pauseChangers.erase(it);
    else if (paused && it == pauseChangers.end())
        pauseChangers.push_back(changer);
    Engine::AudioMixerSnapshot* to = pauseChangers.empty() ? normalSnapshot : pausedSnapshot;
    if (to)
        to->TransitionTo(SnapshotTransitionTime);
}

// The id isn't checked against the live playbacks. Being listed matters only in OnSceneUnload; it
// doesn't keep a sound from expiring or being stopped.
void SoundManager::ToggleNotDestroyableState(int playbackId, bool state) {
    auto it = std::find(notDestroyableSounds.begin(), notDestroyableSounds.end(), playbackId);
    if (state && it == notDestroyableSounds.end())
        notDestroyableSounds.push_back(playbackId);
    else if (!state && it != notDestroyableSounds.end())
        notDestroyableSounds.erase(it);
}

// ---------------------------------------------------------------------------
// The per-frame pass

void SoundManager::DeletePlayback(const std::shared_ptr<Playback>& playback) {
    if (playback->IsDestroyed())
        return;
    const int id = playback->Id();
    if (channelManager)
        channelManager->CleatChannelFrom(id);
    deletePlaybackIdSet.erase(id);
    auto it = activePlaybackMap.find(id);
    // After ResetIdCounter an id can be handed out again, so the entry is removed only if it still
    // holds this very playback and not a newer one.
    if (it != activePlaybackMap.end() && it->second == playback)
        activePlaybackMap.erase(it);
    playback->Destroy();
}

void SoundManager::Update() {
    // The count is fixed before the loop, so a playback put back at the end isn't visited twice in
    // one frame. With 50 queued, 20 are visited per frame and a full round takes three frames,
    // which also bounds how long a Stop waits.
    const size_t n = std::min<size_t>(MaxSoundHandlesPerUpdate, playbackQueue.size());
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<Playback> p = std::move(playbackQueue.front());
        playbackQueue.pop_front();
        // Deleted meanwhile (crossfade end, scene unload): it only leaves the queue.
        if (p->IsDestroyed())
            continue;
        if (p->IsExpired() || deletePlaybackIdSet.count(p->Id())) {
            DeletePlayback(p);
            continue;
        }
        p->PerformUpdate();
        playbackQueue.push_back(std::move(p));
    }
    AdvanceCrossfades();
}

void SoundManager::AdvanceCrossfades() {
    const size_t n = std::min<size_t>(MaxCrossfadeHandlesPerUpdate, crossfadeQueue.size());
    // Unscaled time keeps fades moving while the game's time scale is 0.
    const float dt = Engine::Time::UnscaledDeltaTime();
    for (size_t i = 0; i < n; ++i) {
        Crossfade c = std::move(crossfadeQueue.front());
        crossfadeQueue.pop_front();
        // A duration of zero or less (or not a number) is done at once rather
        // than dividing by it.
        if (c.Time > 0 && std::isfinite(c.Time))
            c.Progress = (c.Progress * c.Time + dt) / c.Time;
        else
            c.Progress = 1.0f;
        if (!c.From->IsExpired())
            c.From->SetVolume(1.0f - c.Progress);
        if (!c.To->IsExpired())
            c.To->SetVolume(c.Progress);
        if (c.Progress >= 1.0f) {
            DeletePlayback(c.From);
            // The last step can overshoot 1, so the new sound is set to exactly full volume.
            c.To->SetVolume(1.0f);
            continue;
        }
        crossfadeQueue.push_back(std::move(c));
    }
}

void SoundManager::OnSceneUnload(const LoadScene::SceneEventParametrs&) {
    // Ids are gathered first because DeletePlayback erases from the map, which would invalidate
    // the iterator of a loop running over it.
    toDestroyCache.clear();
    for (const auto& [id, playback] : activePlaybackMap)
        if (std::find(notDestroyableSounds.begin(), notDestroyableSounds.end(), id) ==
            notDestroyableSounds.end())
            toDestroyCache.push_back(id);
    // Deleted through the one path, so their channel slots are freed too and
    // the queue drops them at their next turn.
    for (int id : toDestroyCache) {
        auto it = activePlaybackMap.find(id);
        if (it != activePlaybackMap.end()) {
            // This copy keeps the playback alive: DeletePlayback takes a reference and erases the
            // map entry before it calls Destroy, so passing the entry itself would leave that
            // reference dangling.
            std::shared_ptr<Playback> p = it->second;
            DeletePlayback(p);
        }
    }
}

FF_TYPE(SoundManager, "Quorvane.Template.Global.Sound.SoundManager", Engine::Behaviour) {
    t.Implements<ISoundManager>()
        .Singleton()
        .PostResolveDependency<Preference::IPreferenceManager, Common::Pool::IPoolManager,
                               LoadScene::ILoadSceneManager>()
        .Field("Mixer", &SoundManager::Mixer)
        .Field("uiSoundEmitter", &SoundManager::uiSoundEmitter)
        .Inject("poolManager", &SoundManager::poolManager)
        .Inject("preferenceManager", &SoundManager::preferenceManager)
        .Inject("context", &SoundManager::context)
        .Inject("loadSceneManager", &SoundManager::loadSceneManager)
        .Inject("databaseManager", &SoundManager::databaseManager)
        .Inject("channelManager", &SoundManager::channelManager);
}

} // namespace Quorvane::Template::Global::Sound
