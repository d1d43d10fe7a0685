#include "template/global/ads/IAdsBannerView.hpp"
#include "template/global/ads/IAdsFullScreenView.hpp"
#include "template/global/ads/IOfflineAdsManager.hpp"

namespace Quorvane::Template::Global::Ads {

// clang-format off
FF_INTERFACE_TYPE(IOfflineAdsManager, "Quorvane.Template.Global.Ads.IOfflineAdsManager")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_INTERFACE_TYPE(IAdsFullScreenView, "Quorvane.Template.Global.Ads.IAdsFullScreenView")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_INTERFACE_TYPE(IAdsBannerView, "Quorvane.Template.Global.Ads.IAdsBannerView")
    .Extends<Kestrin::Core::IBean>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Ads
