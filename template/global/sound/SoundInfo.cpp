/*
 * Yields one playable choice from a sound type's data: the source template with a randomly drawn
 * clip. The registrations below expose the stored fields by name to the type system.
 */
#include "template/global/sound/SoundInfo.hpp"

#include "engine/core/util/Random.hpp"

namespace Quorvane::Template::Global::Sound {

RuntimeSoundInfo SoundInfo::GetRuntimeSoundInfo() const {
    RuntimeSoundInfo info;
    info.SourcePrefab = sourcePrefab.Get();
    if (!clips.empty()) {
        // Range must leave out its upper bound: with 3 clips, i is 0, 1 or 2.
        const int i = Engine::Random::Range(0, static_cast<int>(clips.size()));
        info.Clip = clips[static_cast<size_t>(i)].Get();
    }
    return info;
}

FF_STRUCT_TYPE(SoundInfo, "Quorvane.Template.Global.Sound.SoundInfo") {
    t.Implements<Database::IInfo>()
        .Field("soundType", &SoundInfo::soundType)
        .Field("sourcePrefab", &SoundInfo::sourcePrefab)
        .Field("clips", &SoundInfo::clips);
}

FF_TYPE(SoundDatabase, "Quorvane.Template.Global.Sound.SoundDatabase", Database::BaseDatabase) {
    DescribeEntities(t); // found with the base class, in Database
}

} // namespace Quorvane::Template::Global::Sound
