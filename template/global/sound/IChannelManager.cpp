/*
 * Gives the channel limiter interface its type name and marks it as a bean.
 */
#include "template/global/sound/IChannelManager.hpp"

namespace Quorvane::Template::Global::Sound {

FF_INTERFACE_TYPE(IChannelManager, "Quorvane.Template.Global.Sound.IChannelManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Sound
