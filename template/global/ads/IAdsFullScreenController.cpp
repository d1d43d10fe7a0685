/*
 * Describes the IAdsFullScreenController interface to the type registry as both a UI controller
 * and a bean.
 */
#include "template/global/ads/IAdsFullScreenController.hpp"

namespace Quorvane::Template::Global::Ads {

using Common::PanelManager::UI::IUIController;

FF_INTERFACE_TYPE(IAdsFullScreenController, "Quorvane.Template.Global.Ads.IAdsFullScreenController") {
    t.Extends<IUIController, Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Ads
