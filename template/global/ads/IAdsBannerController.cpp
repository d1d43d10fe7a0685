/*
 * Describes the IAdsBannerController interface to the type registry as both a UI controller and a
 * bean.
 */
#include "template/global/ads/IAdsBannerController.hpp"

namespace Quorvane::Template::Global::Ads {

using Common::PanelManager::UI::IUIController;

FF_INTERFACE_TYPE(IAdsBannerController, "Quorvane.Template.Global.Ads.IAdsBannerController") {
    t.Extends<IUIController, Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Ads
