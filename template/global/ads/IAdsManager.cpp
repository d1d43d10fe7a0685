/*
 * Describes the IAdsManager interface to the type registry, with IBean as its only base.
 */
#include "template/global/ads/IAdsManager.hpp"

namespace Quorvane::Template::Global::Ads {

FF_INTERFACE_TYPE(IAdsManager, "Quorvane.Template.Global.Ads.IAdsManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Ads
