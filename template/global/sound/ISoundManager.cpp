/*
 * Gives the sound service interface its type name and its post-resolve base.
 */
#include "template/global/sound/ISoundManager.hpp"

namespace Quorvane::Template::Global::Sound {

FF_INTERFACE_TYPE(ISoundManager, "Quorvane.Template.Global.Sound.ISoundManager") {
    t.Extends<Kestrin::Core::IPostResolved>();
}

} // namespace Quorvane::Template::Global::Sound
