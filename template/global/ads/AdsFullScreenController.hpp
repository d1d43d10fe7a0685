/*
 * Sits between the full-screen page and the services behind it. The view asks it for display
 * values, which come straight from the AppInfo, and reports opening and closing through OnOpen and
 * OnClose. Those two pass this object to timeScaleManager as the one that pauses and resumes. A
 * download tap goes out to offlineAdsManager.
 */
#pragma once
#include "template/global/ads/AppInfo.hpp"
#include "template/global/ads/IAdsFullScreenController.hpp"
#include "template/global/ads/IAdsFullScreenView.hpp"
#include "template/global/ads/IOfflineAdsManager.hpp"
#include "template/global/time_scale/ITimeScaleChanger.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"

#include "template/common/panel_manager/ui/BaseUIController.hpp"

#include <string>

namespace Quorvane::Template::Global::Ads {

// Pauses the game while the full-screen page is open.
class AdsFullScreenController : public Common::PanelManager::UI::BaseUIController,
                                public IAdsFullScreenController,
                                public TimeScale::ITimeScaleChanger {
    FF_OBJECT(AdsFullScreenController)
public:
    void OnOpen() override;
    void OnClose() override;
    void OnFocus() override {}
    void OnFocusLost() override {}
    void OnClosedByBackButton() override {}

    // The object's own name stays reachable beside the app's.
    using Engine::Component::GetName;
    std::string GetName(AppInfo* appInfo) override { return appInfo->AppName(); }
    Engine::Texture* GetSplash(AppInfo* appInfo) override { return appInfo->FullScreenSplash(); }
    Engine::Texture* GetIcon(AppInfo* appInfo) override { return appInfo->Icon(); }
    // Plain digits with no grouping: a count of 1200 becomes "1200".
    std::string GetFeedbacks(AppInfo* appInfo) override { return std::to_string(appInfo->FeedbackCount()); }
    float GetRate(AppInfo* appInfo) override { return appInfo->Rate(); }
    // appInfo must not be null; the view calls this only while it holds an app.
    void Download(AppInfo* appInfo) override { offlineAdsManager->GoToStore(appInfo->PackageName()); }

    // Injected.
    IAdsFullScreenView* adsFullScreenView = nullptr;
    IOfflineAdsManager* offlineAdsManager = nullptr;
    // May stay null: OnOpen and OnClose then leave the time scale alone.
    TimeScale::ITimeScaleManager* timeScaleManager = nullptr;
};

} // namespace Quorvane::Template::Global::Ads
