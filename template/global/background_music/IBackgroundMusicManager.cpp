/*
 * Describes the IBackgroundMusicManager interface to the type registry, with IBean as its only
 * base.
 */
#include "template/global/background_music/IBackgroundMusicManager.hpp"

namespace Quorvane::Template::Global::BackgroundMusic {

FF_INTERFACE_TYPE(IBackgroundMusicManager,
                  "Quorvane.Template.Global.BackgroundMusic.IBackgroundMusicManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::BackgroundMusic
