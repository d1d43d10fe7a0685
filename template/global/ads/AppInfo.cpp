/*
 * Registers the fields of the two offline advertising assets, a single app and the list of apps,
 * under the names used in data files. Renaming a string here breaks assets that still use the old
 * key.
 */
#include "template/global/ads/AppInfo.hpp"
#include "template/global/ads/AdsApps.hpp"

namespace Quorvane::Template::Global::Ads {

FF_TYPE(AppInfo, "Quorvane.Template.Global.Ads.AppInfo", Engine::Asset) {
    t.Field("appName", &AppInfo::appName)
        .Field("feedbackCount", &AppInfo::feedbackCount)
        .Field("rate", &AppInfo::rate)
        .Field("icon", &AppInfo::icon)
        .Field("fullScreenSplash", &AppInfo::fullScreenSplash)
        .Field("bannerSplash", &AppInfo::bannerSplash)
        .Field("packageName", &AppInfo::packageName);
}

FF_TYPE(AdsApps, "Quorvane.Template.Global.Ads.AdsApps", Engine::Asset) {
    t.Field("apps", &AdsApps::apps);
}

} // namespace Quorvane::Template::Global::Ads
