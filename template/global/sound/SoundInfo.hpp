#pragma once
#include "template/global/database/Database.hpp"
#include "template/global/database/IInfo.hpp"
#include "template/global/sound/RuntimeSoundInfo.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Global::Sound {

// The sound of one sound type: the source template that plays it and its clip variants.
struct SoundInfo : Database::IInfo {
    FF_STRUCT(SoundInfo)
    std::string soundType;
    Engine::Ref<Engine::AudioSource> sourcePrefab;
    std::vector<Engine::Ref<Engine::AudioClip>> clips;

    std::string GetName() const override { return soundType; }
    // One clip picked uniformly at random, and the source template.
    RuntimeSoundInfo GetRuntimeSoundInfo() const;
};

// {"type": "Quorvane.Template.Global.Sound.SoundDatabase", "entities": [{"soundType": "Coin", ...}]}
class SoundDatabase : public Database::Database<SoundInfo> {
    FF_OBJECT(SoundDatabase)
public:
    SoundDatabase() = default;
};

} // namespace Quorvane::Template::Global::Sound
