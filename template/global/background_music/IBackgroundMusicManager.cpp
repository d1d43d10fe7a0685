#include "template/global/background_music/IBackgroundMusicManager.hpp"

namespace Quorvane::Template::Global::BackgroundMusic {

// clang-format off
FF_INTERFACE_TYPE(IBackgroundMusicManager, "Quorvane.Template.Global.BackgroundMusic.IBackgroundMusicManager")
    .Extends<Kestrin::Core::IBean>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::BackgroundMusic
