#pragma once
#include "template/global/sound/ISoundPauseChanger.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/util/Math.hpp"

#include <string>

namespace Engine {
class Transform;
}

namespace Quorvane::Template::Global::Sound {

// The application-wide audio service. Sounds are asked for by sound type tag
// (SelectiveStrings::SoundType); a started sound is steered only through the
// playback id it returns (ids start at 1 and increase; -1: did not start).
class ISoundManager : public virtual Kestrin::Core::IPostResolved {
    FF_INTERFACE(ISoundManager)
public:
    // One clip of the type once on the UI emitter; "None" or empty: nothing.
    virtual void PlayOneShotUI(const std::string& type) = 0;
    // A playback at the origin.
    virtual int Play(const std::string& type, float additionalClipLength) = 0;
    // A playback placed at `position`.
    virtual int Play(const std::string& type, const Engine::Vector3& position,
                     float additionalClipLength) = 0;
    // A playback that follows `target` (none: placed at the origin, follows nothing).
    virtual int Play(const std::string& type, Engine::Transform* target, float additionalClipLength) = 0;
    // Starts the type and crossfades from the live playback to it over `time` seconds.
    virtual int CrossfadeTo(int playbackId, const std::string& type, float time) = 0;

    // Distance from the source to the point times its spatial blend; +infinity when not live.
    virtual float GetDistanceToPoint(int playbackId, const Engine::Vector3& point) = 0;
    // +infinity for a looping source, else seconds left (never below 0); 0 when not live.
    virtual float GetTimeToEnd(int playbackId) = 0;
    virtual bool IsPlaying(int playbackId) = 0;
    // Marks a live playback; it is deleted when the per-frame pass next visits it.
    virtual void Stop(int playbackId) = 0;

    // Setters of a live playback's source; ids that are not live are ignored.
    virtual void SetPitch(int playbackId, float pitch) = 0;
    virtual void SetVolume(int playbackId, float volume) = 0;
    virtual void SetSpatialBlend(int playbackId, float spatialBlend) = 0;
    virtual void SetParams(int playbackId, float volume, float pitch) = 0;
    virtual void SetTarget(int playbackId, Engine::Transform* target) = 0;

    // The mixer is in its "Pause" snapshot while at least one changer holds a pause.
    virtual void SetPause(ISoundPauseChanger* changer, bool paused) = 0;
    // Not-destroyable playbacks survive scene unloads (the background music).
    virtual void ToggleNotDestroyableState(int playbackId, bool state) = 0;

    // Volumes, normalised 0..1, applied in decibels and stored.
    virtual float GetMusicVolume() = 0;
    virtual float GetSoundVolume() = 0;
    virtual bool GetEnableSoundStatus() = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual void SetEnableSoundsStatus(bool status) = 0;
};

} // namespace Quorvane::Template::Global::Sound
