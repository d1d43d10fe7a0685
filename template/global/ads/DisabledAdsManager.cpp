/*
 * Registers DisabledAdsManager as a singleton that stands behind IAdsManager and takes part in the
 * post-resolve step.
 */
#include "template/global/ads/DisabledAdsManager.hpp"

namespace Quorvane::Template::Global::Ads {

FF_TYPE(DisabledAdsManager, "Quorvane.Template.Global.Ads.DisabledAdsManager", Engine::Behaviour) {
    t.Implements<IAdsManager, Kestrin::Core::IPostResolved>().Singleton();
}

} // namespace Quorvane::Template::Global::Ads
