/*
 * Plays one configured sound as background music once dependencies are resolved, and keeps its
 * playback id for stopping it later. The sound manager is declared as a post-resolve dependency
 * because PostResolved already plays through it.
 */
#include "template/global/background_music/BackgroundMusicManager.hpp"

#include "template/selective_strings/SoundType.hpp"

namespace Quorvane::Template::Global::BackgroundMusic {

void BackgroundMusicManager::PostResolved() {
    PlayMusic();
}

void BackgroundMusicManager::PlayMusic() {
    // Stopping first keeps a repeated call from layering a second playback over the first.
    StopMusic();
    if (soundType == SelectiveStrings::SoundType::None || !soundManager)
        return;
    playbackID = soundManager->Play(soundType, 0.0f);
    soundManager->ToggleNotDestroyableState(playbackID, true);
}

void BackgroundMusicManager::StopMusic() {
    // -1 means nothing was ever played.
    if (playbackID != -1 && soundManager)
        soundManager->Stop(playbackID);
}

FF_TYPE(BackgroundMusicManager, "Quorvane.Template.Global.BackgroundMusic.BackgroundMusicManager",
        Engine::Behaviour) {
    t.Implements<IBackgroundMusicManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<Sound::ISoundManager>()
        .Field("soundType", &BackgroundMusicManager::soundType)
        .Inject("soundManager", &BackgroundMusicManager::soundManager);
}

} // namespace Quorvane::Template::Global::BackgroundMusic
