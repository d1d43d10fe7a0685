#include "template/global/sound/ISoundManager.hpp"

namespace Quorvane::Template::Global::Sound {

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_INTERFACE_TYPE(ISoundPauseChanger, "Quorvane.Template.Global.Sound.ISoundPauseChanger")
FF_END

FF_INTERFACE_TYPE(ISoundManager, "Quorvane.Template.Global.Sound.ISoundManager")
    .Extends<Kestrin::Core::IPostResolved>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Sound
