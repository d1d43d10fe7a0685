#pragma once
#include "template/common/pool/IPoolManager.hpp"
#include "template/global/sound/RuntimeSoundInfo.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/object/Transform.hpp"

namespace Quorvane::Template::Global::Sound {

// One started sound on a pooled source.
class Playback {
public:
    // `source` is the audio source of a clone taken from `pool`; none makes a
    // playback that is expired from the start.
    Playback(int id, Common::Pool::IPoolManager* pool, const RuntimeSoundInfo& info,
             float additionalClipLength);
    Playback(int id, Common::Pool::IPoolManager* pool, const RuntimeSoundInfo& info,
             const Engine::Vector3& position, float additionalClipLength);
    Playback(int id, Common::Pool::IPoolManager* pool, const RuntimeSoundInfo& info,
             Engine::Transform* target, float additionalClipLength);

    int Id() const { return id; }
    bool IsExpired() const;
    // Whether Destroy has run: the playback no longer owns a source.
    bool IsDestroyed() const { return destroyed; }
    bool HasSource() const { return static_cast<bool>(sourceInstance); }

    void PerformUpdate();
    void SetPitch(float pitch);
    void SetVolume(float volume);
    void SetSpatialBlend(float spatialBlend);
    void SetTarget(Engine::Transform* target);
    // Resets the source and gives it back to the pool. Runs once: a second call
    // does nothing, so the source, which may serve another playback by then,
    // is never touched again.
    void Destroy();
    float GetDistanceToPoint(const Engine::Vector3& point) const;
    float GetTimeToEnd() const;
    float GetVolume() const;
    Engine::AudioSource* Source() const { return destroyed ? nullptr : sourceInstance.Get(); }

private:
    void Start(const RuntimeSoundInfo& info, float additionalClipLength);

    int id;
    Engine::Ref<Engine::AudioSource> sourceInstance;
    double expireTime = 0;
    Common::Pool::IPoolManager* pool;
    float defaultPitch = 1, defaultVolume = 1, defaultSpatialBlend = 0;
    Engine::Ref<Engine::Transform> targetTransform;
    bool destroyed = false;
};

} // namespace Quorvane::Template::Global::Sound
