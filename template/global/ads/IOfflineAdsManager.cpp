/*
 * Describes the IOfflineAdsManager interface to the type registry, with IBean as its only base.
 */
#include "template/global/ads/IOfflineAdsManager.hpp"

namespace Quorvane::Template::Global::Ads {

FF_INTERFACE_TYPE(IOfflineAdsManager, "Quorvane.Template.Global.Ads.IOfflineAdsManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Ads
