/*
 * Declares the music starter, whose state is a single playback id shared by play and stop.
 */
#pragma once
#include "template/global/background_music/IBackgroundMusicManager.hpp"
#include "template/global/sound/ISoundManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <string>

namespace Quorvane::Template::Global::BackgroundMusic {

// Starts the music at start-up, marked to survive scene unloads.
class BackgroundMusicManager : public Engine::Behaviour,
                               public IBackgroundMusicManager,
                               public Kestrin::Core::IPostResolved {
    FF_OBJECT(BackgroundMusicManager)
public:
    void PostResolved() override;
    void StopMusic() override;
    void PlayMusic() override;

    int PlaybackID() const { return playbackID; }

    // Set from the scene; the None sound type turns the music off.
    std::string soundType = "BackgroundMusic";
    Sound::ISoundManager* soundManager = nullptr;

private:
    // StopMusic does not reset this, so a value other than -1 does not prove that music is
    // playing.
    int playbackID = -1;
};

} // namespace Quorvane::Template::Global::BackgroundMusic
