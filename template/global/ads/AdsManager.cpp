/*
 * Decides when an ad may appear and whether the network or the offline promotion supplies it.
 * PostResolved must run first, as it loads the ad-free state and creates adMob; from then on
 * Update drives the banner and the failure check. Interstitials and rewards run on request, held
 * apart by the times of the last ones. Results from adMob pass through mainThreadExecutor, and the
 * cover comes down before the caller's callback runs.
 */
#include "template/global/ads/AdsManager.hpp"

#include "template/common/keys/AdsKeysContainer.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/device/Device.hpp"

namespace Quorvane::Template::Global::Ads {

using Common::KeysContrainers::AdsKeysContainer;
using Json::DateTime;

AdsManager::~AdsManager() = default;

float AdsManager::Now() {
    return static_cast<float>(Engine::Time::UnscaledTime());
}

bool AdsManager::IsOnline() {
    return Engine::Device::InternetReachability() != Engine::NetworkReachability::NotReachable;
}

DateTime AdsManager::LocalNow() {
    const Engine::LocalDateTime now = Engine::Device::Now();
    static const int64_t unixEpoch = DateTime::FromParts(1970, 1, 1, 0, 0, 0).Ticks();
    const int64_t localMicros = now.unixMicros + static_cast<int64_t>(now.utcOffsetSeconds) * 1'000'000;
    // A tick is 100 nanoseconds, so ten make a microsecond. An offset of 3600 seconds adds
    // 3,600,000,000 microseconds, or 36,000,000,000 ticks, to the UTC time.
    return DateTime(unixEpoch + localMicros * 10, Json::DateTimeKind::Local);
}

void AdsManager::PostResolved() {
    isNoAds = preferenceManager->LoadValue(AdsKeysContainer::IsAdsFree, false);
    if (isNoAds) {
        // With the MinValue fallback the difference spans far more than seven days, so an ad-free
        // flag without a stored time ends here.
        const DateTime switchOff =
            preferenceManager->LoadValue(AdsKeysContainer::FullScreenAdsSwitchOffTime, DateTime::MinValue());
        const double days = static_cast<double>(LocalNow().Ticks() - switchOff.Ticks()) /
                            static_cast<double>(DateTime::TicksPerDay);
        if (days >= NoAdsCooldownInDays) {
            isNoAds = false;
            preferenceManager->SaveValue(AdsKeysContainer::IsAdsFree, false);
        }
    }
    adMob = std::make_unique<AdMob>(GetAddMobBannerId(), GetAddMobInterstitialId(), GetAddMobRewardedId(),
                                    testDeviceID, *mainThreadExecutor);
    remoteRewardShowTime = DefaultRewardShowMinTime;
    // The banner is wanted from start-up without anyone asking; an earlier request keeps its own
    // time.
    if (showBannerRequestTime < 0)
        showBannerRequestTime = Now();
}

void AdsManager::ToggleBanner(bool show) {
    if (!show) {
        showBannerRequestTime = -1;
        return;
    }
    // Repeated requests keep the first time, so calling this every frame does not put the banner
    // off.
    if (showBannerRequestTime < 0)
        showBannerRequestTime = Now();
}

void AdsManager::Update() {
    // Until PostResolved has created adMob there is nothing to drive.
    if (!adMob)
        return;
    UpdateBanner();
    CheckFail();
}

void AdsManager::UpdateBanner() {
    const float now = Now();
    // A request made at 5.0 takes effect once the time is past 5.2. With -1, meaning no request,
    // the result is false at once.
    const bool want = showBannerRequestTime > -1 && (now - showBannerRequestTime) > BannerActivationTime;
    // The rest runs only when the wish changes, so the connection is looked at once per switch and
    // not every frame.
    if (want == bannerToggled)
        return;
    bannerToggled = want;
    if (isNoAds) {
        adMob->ToggleBanner(false);
        // While ad-free, even a wanted banner gets no space in the layout.
        adsBannerView->TogglePlaceForBanner(false);
    } else if (want && IsOnline()) {
        adMob->ToggleBanner(true);
        offlineAdsManager->ToggleBanner(false);
        adsBannerView->TogglePlaceForBanner(true);
    } else if (want) {
        adMob->ToggleBanner(false);
        offlineAdsManager->ToggleBanner(true);
        adsBannerView->TogglePlaceForBanner(true);
    } else {
        adMob->ToggleBanner(false);
        offlineAdsManager->ToggleBanner(false);
        adsBannerView->TogglePlaceForBanner(false);
    }
}

void AdsManager::CheckFail() {
    const float now = Now();
    if (now < lastFailCheckTime + FailCheckDeltaTime)
        return;
    adMob->CheckLoadFail();
    // The space is already reserved while bannerToggled is set, so the offline banner only has to
    // fill it when the network one has failed.
    if (bannerToggled && !isNoAds && adMob->IsBannerFailed())
        offlineAdsManager->ToggleBanner(true);
    lastFailCheckTime = now;
}

void AdsManager::ShowInterstitial() {
    ShowInterstitial(nullptr);
}

void AdsManager::ShowInterstitial(std::function<void()> closed) {
    const float now = Now();
    // Exactly 30 seconds is still too early, the same limit as in IsInterstitialReady. The caller
    // may be waiting for closed to go on, so it runs at once when no ad is due.
    if (isNoAds || !(now - interstitialLastTime > InterstitialShowMinTime)) {
        if (closed)
            closed();
        return;
    }
    // Taken before a source is chosen, so a second call within the spacing goes straight to
    // closed.
    interstitialLastTime = now;
    if (adMob->IsInterstitialReady()) {
        adsFullScreenView->OpenWithLoading();
        adMob->ShowInterstitial([this, closed = std::move(closed)] {
            // Closing the page and running closed touch the scene and the game, so the network's
            // callback only queues them.
            mainThreadExecutor->RunGlobal([this, closed] {
                OnCloseAd();
                if (closed)
                    closed();
            });
        });
    } else if (!IsOnline()) {
        offlineAdsManager->ShowInterstitial([this, closed = std::move(closed)] {
            OnCloseAd();
            if (closed)
                closed();
        });
    } else if (closed) {
        closed();
    }
}

bool AdsManager::IsInterstitialReady() {
    if (isNoAds)
        return false;
    if (Now() - interstitialLastTime <= InterstitialShowMinTime)
        return false;
    // Offline the promotion takes the network's place, and ShowInterstitial goes to it without
    // asking adMob.
    if (!IsOnline())
        return true;
    return adMob->IsInterstitialReady();
}

bool AdsManager::IsRewardReady() {
    // rewardLastTime starts at 10 - 30 = -20 and the spacing at 30, so the first reward can be
    // ready once the clock is past 10 seconds.
    return (Now() - rewardLastTime) > remoteRewardShowTime && adMob && adMob->IsRewardReady();
}

bool AdsManager::CanOfferReward() {
    return !isNoAds && IsOnline() && IsRewardReady();
}

void AdsManager::RunRewardAds(RewardCallback callback) {
    if (!IsRewardReady())
        return;
    // The cover must go up before RunReward: a refusal reports its result during that call, and a
    // cover opened afterwards would miss its closing.
    adsFullScreenView->OpenWithLoading();
    // Only a video that started uses up the spacing; a refused one has
    // reported Failed, which takes the cover down.
    if (adMob->RunReward(MainThreadCallBack(std::move(callback))))
        rewardLastTime = Now();
}

AdMobRewardVideo::ResultCallback AdsManager::MainThreadCallBack(RewardCallback callback) {
    // Without a callback the cover still closes and the interstitial spacing
    // still follows the result: only the caller's call is left out.
    return [this, callback = std::move(callback)](AdsResult result) {
        mainThreadExecutor->RunGlobal([this, callback, result] {
            OnCloseAd();
            // Corrected before the callback runs, so an interstitial requested from inside it
            // already meets the new spacing.
            CorrectInterstitialShowTime(result);
            if (callback)
                callback(result);
        });
    };
}

void AdsManager::CorrectInterstitialShowTime(AdsResult result) {
    // A failed video showed the player nothing to make up for, so the interstitial time stays as
    // it was.
    if (result != AdsResult::Finished && result != AdsResult::Skipped)
        return;
    const float now = Now();
    // Both constants are 30, so this holds whenever the last time lies before now: with 100 and
    // 150, 100 - 150 + 30 = -20 is below 30 and the time becomes 150.
    if (interstitialLastTime - now + AdditionalTimeForInterstitial < InterstitialShowMinTime)
        interstitialLastTime = now;
}

void AdsManager::OnCloseAd() {
    adsFullScreenView->Close();
}

void AdsManager::MakeAdsFree() {
    // Saved even when already ad-free, so a repeated call starts the seven days again. Their end
    // is checked only in PostResolved, not while the game runs.
    preferenceManager->SaveValue(AdsKeysContainer::FullScreenAdsSwitchOffTime, LocalNow());
    if (isNoAds)
        return;
    isNoAds = true;
    preferenceManager->SaveValue(AdsKeysContainer::IsAdsFree, true);
    // Dropping the request makes the next Update see a change and take the banner down through the
    // ad-free branch.
    if (bannerToggled)
        showBannerRequestTime = -1;
}

FF_TYPE(AdsManager, "Quorvane.Template.Global.Ads.AdsManager", Engine::Behaviour) {
    t.Implements<IAdsManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<Preference::IPreferenceManager, MainThread::IMainThreadExecutor>()
        .Inject("preferenceManager", &AdsManager::preferenceManager)
        .Inject("mainThreadExecutor", &AdsManager::mainThreadExecutor)
        .Inject("offlineAdsManager", &AdsManager::offlineAdsManager)
        .Inject("adsFullScreenView", &AdsManager::adsFullScreenView)
        .Inject("adsBannerView", &AdsManager::adsBannerView)
        .Field("addMobBannerIdAndroid", &AdsManager::addMobBannerIdAndroid)
        .Field("addMobInterstitialIdAndroid", &AdsManager::addMobInterstitialIdAndroid)
        .Field("addMobRewardedIdAndroid", &AdsManager::addMobRewardedIdAndroid)
        .Field("addMobBannerIdIos", &AdsManager::addMobBannerIdIos)
        .Field("addMobInterstitialIdIos", &AdsManager::addMobInterstitialIdIos)
        .Field("addMobRewardedIdIos", &AdsManager::addMobRewardedIdIos)
        .Field("testDeviceID", &AdsManager::testDeviceID);
}

} // namespace Quorvane::Template::Global::Ads
