#pragma once
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"

namespace Quorvane::Template::Global::Sound {

// What a sound type yields for one play: one of its clips and the source template that plays it.
struct RuntimeSoundInfo {
    Engine::AudioClip* Clip = nullptr;
    Engine::AudioSource* SourcePrefab = nullptr;
};

} // namespace Quorvane::Template::Global::Sound
