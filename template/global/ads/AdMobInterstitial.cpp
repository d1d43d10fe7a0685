#include "template/global/ads/AdMobInterstitial.hpp"

namespace Quorvane::Template::Global::Ads {

using Engine::Ads::InterstitialAd;

AdMobInterstitial::AdMobInterstitial(const std::string& id_, const std::string& testDeviceId_,
                                     MainThreadPost post)
    : AbstractAdMob(std::move(post)), id(id_), testDeviceId(testDeviceId_) {
    LoadNew();
}

AdMobInterstitial::~AdMobInterstitial() {
    if (interstitial)
        Forget(interstitial);
}

void AdMobInterstitial::Forget(const std::shared_ptr<InterstitialAd>& ad) {
    ad->OnAdClosed.Clear();
    ad->OnAdFailedToLoad.Clear();
    ad->Destroy();
}

void AdMobInterstitial::LoadNew() {
    isFailedToLoad = false;
    if (interstitial)
        Forget(interstitial);
    interstitial = InterstitialAd::Create(id);
    std::weak_ptr<InterstitialAd> weak = interstitial;
    interstitial->OnAdClosed += OnMainThread<>([this, weak] {
        if (auto ad = weak.lock())
            HandleOnAdClosed(ad);
    });
    interstitial->OnAdFailedToLoad += OnMainThread<Engine::Ads::AdFailedToLoadEventArgs>([this, weak] {
        if (auto ad = weak.lock())
            HandleOnAdFailedToLoad(ad);
    });
    interstitial->LoadAd(CreateAdRequest(testDeviceId));
}

void AdMobInterstitial::Show(Action closeCallback) {
    currentCloseCallback = std::move(closeCallback);
    if (!IsReady()) {
        // Nothing to show (a failed or unfinished load): the caller's cover must not wait for a close.
        AdClosedResult();
        return;
    }
    // Refused by the SDK (another ad is up): it raises nothing, so the close is reported here.
    if (!interstitial->Show())
        AdClosedResult();
}

bool AdMobInterstitial::IsReady() const {
    return interstitial && interstitial->IsLoaded();
}

void AdMobInterstitial::HandleOnAdFailedToLoad(const std::shared_ptr<InterstitialAd>& ad) {
    if (ad != interstitial)
        return;
    // The failed interstitial is dropped: nothing is asked of it until the fail check loads a new one.
    Forget(interstitial);
    interstitial = nullptr;
    isFailedToLoad = true;
    AdClosedResult();
}

void AdMobInterstitial::HandleOnAdClosed(const std::shared_ptr<InterstitialAd>& ad) {
    if (ad != interstitial)
        return;
    // The caller's strong reference keeps the closed ad alive while LoadNew replaces it. The
    // callback runs last, so it finds the next load already requested.
    LoadNew();
    AdClosedResult();
}

void AdMobInterstitial::AdClosedResult() {
    if (!currentCloseCallback)
        return;
    // The field is emptied before the call, so a callback that calls Show again can store a new
    // one without losing it.
    Action callback = std::move(currentCloseCallback);
    currentCloseCallback = nullptr;
    callback();
}

} // namespace Quorvane::Template::Global::Ads
