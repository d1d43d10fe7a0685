/*
 * Answers the banner view's questions about a promoted app from its AppInfo and passes a download
 * tap on to offlineAdsManager with the app's package name. It keeps no state of its own, and the
 * panel events do nothing here.
 */
#pragma once
#include "template/global/ads/AppInfo.hpp"
#include "template/global/ads/IAdsBannerController.hpp"
#include "template/global/ads/IAdsBannerView.hpp"
#include "template/global/ads/IOfflineAdsManager.hpp"

#include "template/common/panel_manager/ui/BaseUIController.hpp"

namespace Quorvane::Template::Global::Ads {

class AdsBannerController : public Common::PanelManager::UI::BaseUIController, public IAdsBannerController {
    FF_OBJECT(AdsBannerController)
public:
    void OnOpen() override {}
    void OnClose() override {}
    void OnFocus() override {}
    void OnFocusLost() override {}
    void OnClosedByBackButton() override {}

    // The object's own name stays reachable beside the app's.
    using Engine::Component::GetName;
    std::string GetName(AppInfo* appInfo) override { return appInfo->AppName(); }
    Engine::Texture* GetSplash(AppInfo* appInfo) override { return appInfo->BannerSplash(); }
    // appInfo must not be null: the view calls this only once it has a current app.
    void Download(AppInfo* appInfo) override { offlineAdsManager->GoToStore(appInfo->PackageName()); }

    // Injected.
    IAdsBannerView* adsBannerView = nullptr;
    IOfflineAdsManager* offlineAdsManager = nullptr;
};

} // namespace Quorvane::Template::Global::Ads
