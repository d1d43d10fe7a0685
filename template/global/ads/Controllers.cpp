/*
 * Ties the game's pause to the full-screen page and registers both ad controllers as singletons
 * with their injected partners. The banner controller needs no code here beyond its registration,
 * as its methods are all inline.
 */
#include "template/global/ads/AdsBannerController.hpp"
#include "template/global/ads/AdsFullScreenController.hpp"

namespace Quorvane::Template::Global::Ads {

void AdsFullScreenController::OnOpen() {
    BaseUIController::OnOpen();
    if (timeScaleManager)
        timeScaleManager->Pause(this);
}

void AdsFullScreenController::OnClose() {
    BaseUIController::OnClose();
    // The view also closes itself shortly after start-up, so Resume can come without an earlier
    // Pause.
    if (timeScaleManager)
        timeScaleManager->Resume(this);
}

FF_TYPE(AdsBannerController, "Quorvane.Template.Global.Ads.AdsBannerController",
        Common::PanelManager::UI::BaseUIController) {
    t.Implements<IAdsBannerController>()
        .Singleton()
        .Inject("adsBannerView", &AdsBannerController::adsBannerView)
        .Inject("offlineAdsManager", &AdsBannerController::offlineAdsManager);
}

FF_TYPE(AdsFullScreenController, "Quorvane.Template.Global.Ads.AdsFullScreenController",
        Common::PanelManager::UI::BaseUIController) {
    // ITimeScaleChanger is listed too, since the controller hands itself to timeScaleManager in
    // that role.
    t.Implements<IAdsFullScreenController, TimeScale::ITimeScaleChanger>()
        .Singleton()
        .Inject("adsFullScreenView", &AdsFullScreenController::adsFullScreenView)
        .Inject("offlineAdsManager", &AdsFullScreenController::offlineAdsManager)
        .Inject("timeScaleManager", &AdsFullScreenController::timeScaleManager);
}

} // namespace Quorvane::Template::Global::Ads
