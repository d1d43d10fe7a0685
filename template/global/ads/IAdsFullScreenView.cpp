/*
 * Describes the IAdsFullScreenView interface to the type registry as a view, a bean and a sound
 * pause changer.
 */
#include "template/global/ads/IAdsFullScreenView.hpp"

namespace Quorvane::Template::Global::Ads {

using Common::PanelManager::UI::IView;

FF_INTERFACE_TYPE(IAdsFullScreenView, "Quorvane.Template.Global.Ads.IAdsFullScreenView") {
    t.Extends<IView, Kestrin::Core::IBean, Global::Sound::ISoundPauseChanger>();
}

} // namespace Quorvane::Template::Global::Ads
