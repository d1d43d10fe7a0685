#include "template/global/ads/DisabledAdsManager.hpp"

namespace Quorvane::Template::Global::Ads {

// clang-format off
FF_TYPE(DisabledAdsManager, "Quorvane.Template.Global.Ads.DisabledAdsManager", Engine::Behaviour)
    .Implements<IAdsManager, Kestrin::Core::IPostResolved>()
    .Singleton()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Ads
