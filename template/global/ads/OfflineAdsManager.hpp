#pragma once
#include "template/global/ads/AdsApps.hpp"
#include "template/global/ads/IAdsBannerView.hpp"
#include "template/global/ads/IAdsFullScreenView.hpp"
#include "template/global/ads/IOfflineAdsManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <string>

namespace Quorvane::Template::Global::Ads {

// Promotes one of the listed apps, never the running one, on the banner strip
// or the full-screen page, and opens its store page on request.
class OfflineAdsManager : public Engine::Behaviour, public IOfflineAdsManager {
    FF_OBJECT(OfflineAdsManager)
public:
    void GoToStore(const std::string& packageName) override;
    void ToggleBanner(bool show) override;
    void ShowInterstitial(std::function<void()> closeCallback) override;

    // A listed app other than the running one, chosen at random; none when there is none.
    AppInfo* GetRandomApp() const;
    // Reverse-domain form: two or more parts of letters, digits and underscores, each starting with a letter.
    static bool IsPackageName(const std::string& packageName);
    // The store page of a checked package name.
    std::string StoreAddress(const std::string& packageName) const;

    // Scene settings.
    Engine::Ref<AdsApps> apps;
    // Host of the application store's web pages (a deployment setting).
    std::string storeHost = "store.quorvane.example";
    // Injected.
    IAdsFullScreenView* adsFullScreenView = nullptr;
    IAdsBannerView* adsBannerView = nullptr;
};

} // namespace Quorvane::Template::Global::Ads
