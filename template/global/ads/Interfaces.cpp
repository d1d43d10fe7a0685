#include "template/global/ads/IAdsBannerController.hpp"
#include "template/global/ads/IAdsBannerView.hpp"
#include "template/global/ads/IAdsFullScreenController.hpp"
#include "template/global/ads/IAdsFullScreenView.hpp"
#include "template/global/ads/IOfflineAdsManager.hpp"

namespace Quorvane::Template::Global::Ads {

using Common::PanelManager::UI::IUIController;
using Common::PanelManager::UI::IView;

// clang-format off
FF_INTERFACE_TYPE(IOfflineAdsManager, "Quorvane.Template.Global.Ads.IOfflineAdsManager")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_INTERFACE_TYPE(IAdsFullScreenView, "Quorvane.Template.Global.Ads.IAdsFullScreenView")
    .Extends<IView, Kestrin::Core::IBean, Global::Sound::ISoundPauseChanger>()
FF_END

FF_INTERFACE_TYPE(IAdsBannerView, "Quorvane.Template.Global.Ads.IAdsBannerView")
    .Extends<IView, Kestrin::Core::IBean, Global::Sound::ISoundPauseChanger>()
FF_END

FF_INTERFACE_TYPE(IAdsBannerController, "Quorvane.Template.Global.Ads.IAdsBannerController")
    .Extends<IUIController, Kestrin::Core::IBean>()
FF_END

FF_INTERFACE_TYPE(IAdsFullScreenController, "Quorvane.Template.Global.Ads.IAdsFullScreenController")
    .Extends<IUIController, Kestrin::Core::IBean>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Ads
