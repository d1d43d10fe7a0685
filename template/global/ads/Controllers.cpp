/*
 * Implements the pausing done by the full-screen controller and registers both ads controllers as
 * singletons with their injected partners. The view triggers OnOpen and OnClose, and each runs the
 * base controller's step before touching game time.
 */
#include "template/global/ads/AdsBannerController.hpp"
#include "template/global/ads/AdsFullScreenController.hpp"

namespace Quorvane::Template::Global::Ads {

void AdsFullScreenController::OnOpen() {
    BaseUIController::OnOpen();
    // Without a time scale manager the page still opens, and the game simply runs on.
    if (timeScaleManager)
        timeScaleManager->Pause(this);
}

// The view also closes itself once at start-up, so Resume can come without a Pause before it.
void AdsFullScreenController::OnClose() {
    BaseUIController::OnClose();
    if (timeScaleManager)
        timeScaleManager->Resume(this);
}

// clang-format off
FF_TYPE(AdsBannerController, "Quorvane.Template.Global.Ads.AdsBannerController",
        Common::PanelManager::UI::BaseUIController)
    .Implements<IAdsBannerController>()
    .Singleton()
    .Inject("adsBannerView", &AdsBannerController::adsBannerView)
    .Inject("offlineAdsManager", &AdsBannerController::offlineAdsManager)
FF_END

FF_TYPE(AdsFullScreenController, "Quorvane.Template.Global.Ads.AdsFullScreenController",
        Common::PanelManager::UI::BaseUIController)
    .Implements<IAdsFullScreenController, TimeScale::ITimeScaleChanger>()
    .Singleton()
    .Inject("adsFullScreenView", &AdsFullScreenController::adsFullScreenView)
    .Inject("offlineAdsManager", &AdsFullScreenController::offlineAdsManager)
    .Inject("timeScaleManager", &AdsFullScreenController::timeScaleManager)
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Ads
