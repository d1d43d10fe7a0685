/*
 * Runs one sound on an audio source borrowed from a pool. Each constructor calls Start, which
 * takes the source, notes its original settings and begins playing; PerformUpdate then keeps it on
 * its target, and Destroy restores the settings and gives it back. The end is judged by unscaled
 * time against expireTime, not by asking the source. Without a source the playback counts as
 * expired and its setters do nothing.
 */
#include "template/global/sound/Playback.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"

#include <algorithm>
#include <limits>

namespace Quorvane::Template::Global::Sound {

Playback::Playback(int id_, Common::Pool::IPoolManager* pool_, const RuntimeSoundInfo& info,
                   float additionalClipLength)
    : id(id_), pool(pool_) {
    Start(info, additionalClipLength);
}

Playback::Playback(int id_, Common::Pool::IPoolManager* pool_, const RuntimeSoundInfo& info,
                   const Engine::Vector3& position, float additionalClipLength)
    : id(id_), pool(pool_) {
    // Start puts the source at the origin, so the position has to be set afterwards.
    Start(info, additionalClipLength);
    if (Engine::AudioSource* s = sourceInstance.Get())
        s->GetTransform()->SetPosition(position);
}

Playback::Playback(int id_, Common::Pool::IPoolManager* pool_, const RuntimeSoundInfo& info,
                   Engine::Transform* target, float additionalClipLength)
    : id(id_), pool(pool_) {
    Start(info, additionalClipLength);
    targetTransform = target;
    // Moves the source to the target now instead of at the next update; with a null target it
    // stays at the origin.
    PerformUpdate();
}

void Playback::Start(const RuntimeSoundInfo& info, float additionalClipLength) {
    Engine::AudioSource* source = pool && info.SourcePrefab ? pool->GetFromPool(info.SourcePrefab) : nullptr;
    sourceInstance = source;
    // Started at 10 s with a 2.5 s clip and 0.5 s extra, the playback expires at 13 s.
    expireTime =
        Engine::Time::UnscaledTime() + (info.Clip ? info.Clip->Length() : 0.0f) + additionalClipLength;
    if (!source)
        return;
    // Must be read before any setter runs, as Destroy writes these values back.
    defaultPitch = source->Pitch;
    defaultVolume = source->Volume;
    defaultSpatialBlend = source->SpatialBlend;
    // A pooled source may still stand where its last user left it.
    source->GetTransform()->SetPosition(Engine::Vector3(0, 0, 0));
    source->Clip = info.Clip;
    source->Play();
}

bool Playback::IsExpired() const {
    const Engine::AudioSource* s = Source();
    if (!s)
        return true;
    // Loops do not expire by time; they last until something else ends them.
    if (s->Loop)
        return false;
    return Engine::Time::UnscaledTime() >= expireTime;
}

void Playback::PerformUpdate() {
    Engine::AudioSource* s = Source();
    if (!s)
        return;
    if (Engine::Transform* t = targetTransform.Get())
        s->GetTransform()->SetPosition(t->GetPosition());
}

void Playback::SetPitch(float pitch) {
    if (Engine::AudioSource* s = Source())
        s->Pitch = pitch;
}

void Playback::SetVolume(float volume) {
    if (Engine::AudioSource* s = Source())
        s->Volume = volume;
}

float Playback::GetVolume() const {
    const Engine::AudioSource* s = Source();
    return s ? s->Volume : 0.0f;
}

void Playback::SetSpatialBlend(float spatialBlend) {
    if (Engine::AudioSource* s = Source())
        s->SpatialBlend = spatialBlend;
}

// Takes effect at the next PerformUpdate. Null ends the following and leaves the source where it
// is.
void Playback::SetTarget(Engine::Transform* target) {
    targetTransform = target;
}

void Playback::Destroy() {
    // A second call must not return the same source to the pool twice.
    if (destroyed)
        return;
    destroyed = true;
    Engine::AudioSource* s = sourceInstance.Get();
    sourceInstance = nullptr;
    targetTransform = nullptr;
    if (!s)
        return;
    if (s->IsPlaying())
        s->Stop();
    s->SetTime(0);
    // Undoes what the setters changed, so the next user of the pooled source starts from its
    // original values. This has to precede ReturnToPool, after which the source is no longer this
    // playback's to touch.
    s->Pitch = defaultPitch;
    s->Volume = defaultVolume;
    s->SpatialBlend = defaultSpatialBlend;
    s->Clip = nullptr;
    if (pool)
        pool->ReturnToPool(s);
}

float Playback::GetDistanceToPoint(const Engine::Vector3& point) const {
    const Engine::AudioSource* s = Source();
    if (!s)
        return std::numeric_limits<float>::infinity();
    // A source 5 units away with blend 0.5 gives 2.5; with blend 0 the result is 0 at any
    // distance.
    return glm::length(s->GetTransform()->GetPosition() - point) * s->SpatialBlend;
}

float Playback::GetTimeToEnd() const {
    const Engine::AudioSource* s = Source();
    if (!s)
        return 0.0f;
    if (s->Loop)
        return std::numeric_limits<float>::infinity();
    // Clamped because the playback may be asked after its end: expiry at 13 s and a clock at 14 s
    // give 0, not -1.
    return static_cast<float>(std::max(0.0, expireTime - Engine::Time::UnscaledTime()));
}

} // namespace Quorvane::Template::Global::Sound
