/*
 * Describes the IAdsBannerView interface to the type registry as a view, a bean and a sound pause
 * changer.
 */
#include "template/global/ads/IAdsBannerView.hpp"

namespace Quorvane::Template::Global::Ads {

using Common::PanelManager::UI::IView;

FF_INTERFACE_TYPE(IAdsBannerView, "Quorvane.Template.Global.Ads.IAdsBannerView") {
    t.Extends<IView, Kestrin::Core::IBean, Global::Sound::ISoundPauseChanger>();
}

} // namespace Quorvane::Template::Global::Ads
