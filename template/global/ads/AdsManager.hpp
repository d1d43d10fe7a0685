#pragma once
#include "template/global/ads/AdMob.hpp"
#include "template/global/ads/IAdsBannerView.hpp"
#include "template/global/ads/IAdsFullScreenView.hpp"
#include "template/global/ads/IAdsManager.hpp"
#include "template/global/ads/IOfflineAdsManager.hpp"
#include "template/global/json/DateTime.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <memory>
#include <string>

namespace Quorvane::Template::Global::Ads {

// The application's advertising: the network's ads online, the app's own
// cross-promotion offline, nothing during the ad-free week. Timers run on
// unscaled time since start.
class AdsManager : public Engine::Behaviour, public IAdsManager, public Kestrin::Core::IPostResolved {
    FF_OBJECT(AdsManager)
public:
    static constexpr float InterstitialShowMinTime = 30.0f;
    static constexpr float DefaultRewardShowMinTime = 30.0f;
    static constexpr float RewardFirstTime = 10.0f;
    static constexpr float FailCheckDeltaTime = 30.0f;
    static constexpr double NoAdsCooldownInDays = 7.0;
    static constexpr float BannerActivationTime = 0.2f;
    static constexpr float AdditionalTimeForInterstitial = 30.0f;

    ~AdsManager() override;

    void PostResolved() override;

    void ToggleBanner(bool show) override;
    void ShowInterstitial() override;
    void ShowInterstitial(std::function<void()> closed) override;
    bool IsInterstitialReady() override;
    void RunRewardAds(RewardCallback callback) override;
    bool IsRewardReady() override;
    bool CanOfferReward() override;
    void MakeAdsFree() override;

    const std::string& GetAddMobBannerId() const { return addMobBannerIdAndroid; }
    const std::string& GetAddMobInterstitialId() const { return addMobInterstitialIdAndroid; }
    const std::string& GetAddMobRewardedId() const { return addMobRewardedIdAndroid; }

    // State, for tests and reports.
    AdMob* GetAdMob() const { return adMob.get(); }
    bool IsNoAds() const { return isNoAds; }
    bool IsBannerToggled() const { return bannerToggled; }
    float InterstitialLastTime() const { return interstitialLastTime; }

    // After a watched or skipped reward the next interstitial waits a full spacing again.
    void CorrectInterstitialShowTime(AdsResult result);

    // The local date and time, as the device reports it.
    static Json::DateTime LocalNow();

    // Injected.
    Preference::IPreferenceManager* preferenceManager = nullptr;
    MainThread::IMainThreadExecutor* mainThreadExecutor = nullptr;
    IOfflineAdsManager* offlineAdsManager = nullptr;
    IAdsFullScreenView* adsFullScreenView = nullptr;
    IAdsBannerView* adsBannerView = nullptr;

    // Scene settings: the ad network's unit ids per platform and an optional test device.
    std::string addMobBannerIdAndroid;
    std::string addMobInterstitialIdAndroid;
    std::string addMobRewardedIdAndroid;
    std::string addMobBannerIdIos;
    std::string addMobInterstitialIdIos;
    std::string addMobRewardedIdIos;
    std::string testDeviceID;

protected:
    void Update() override;

private:
    static float Now();
    static bool IsOnline();
    void UpdateBanner();
    void CheckFail();
    void OnCloseAd();
    AdMobRewardVideo::ResultCallback MainThreadCallBack(RewardCallback callback);

    std::unique_ptr<AdMob> adMob;
    bool isNoAds = false;
    bool bannerToggled = false;
    float interstitialLastTime = 0;
    float rewardLastTime = RewardFirstTime - DefaultRewardShowMinTime;
    float remoteRewardShowTime = 0;
    float lastFailCheckTime = 0;
    float showBannerRequestTime = -1;
};

} // namespace Quorvane::Template::Global::Ads
