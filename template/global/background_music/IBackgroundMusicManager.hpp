#pragma once
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Global::BackgroundMusic {

// Starts the background music at start-up and keeps it alive across scene loads.
class IBackgroundMusicManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IBackgroundMusicManager)
public:
    virtual void StopMusic() = 0;
    // Stops the current music, then starts the music's sound type again.
    virtual void PlayMusic() = 0;
};

} // namespace Quorvane::Template::Global::BackgroundMusic
