#pragma once
#include "template/global/ads/AppInfo.hpp"

#include <vector>

namespace Quorvane::Template::Global::Ads {

// The apps the offline advertising may promote, a data asset:
// {"type": "Quorvane.Template.Global.Ads.AdsApps", "apps": ["@PromoAppA", ...]}
class AdsApps : public Engine::Asset {
    FF_OBJECT(AdsApps)
public:
    const std::vector<Engine::Ref<AppInfo>>& Apps() const { return apps; }
    std::vector<Engine::Ref<AppInfo>>& MutableApps() { return apps; }

private:
    std::vector<Engine::Ref<AppInfo>> apps;
};

} // namespace Quorvane::Template::Global::Ads
