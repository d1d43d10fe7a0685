#pragma once
#include "template/global/ads/AdMobBanner.hpp"
#include "template/global/ads/AdMobInterstitial.hpp"
#include "template/global/ads/AdMobRewardVideo.hpp"

#include <memory>
#include <string>

namespace Quorvane::Template::Global::MainThread {
class IMainThreadExecutor;
}

namespace Quorvane::Template::Global::Ads {

// The ad network as the ads manager sees it: readiness, showing, load
// failure and a result code. Every SDK event reaches these wrappers on the
// main thread, through the global queue of `executor`.
class AdMob {
public:
    AdMob(const std::string& bannerId, const std::string& interstitialId, const std::string& rewardedId,
          const std::string& testDeviceId, MainThread::IMainThreadExecutor& executor);

    void ToggleBanner(bool show);
    void ShowInterstitial(AdMobInterstitial::Action closeCallback);
    bool IsInterstitialReady() const;
    bool IsRewardReady() const;
    // True when the video started; otherwise `callback` was told Failed.
    bool RunReward(AdMobRewardVideo::ResultCallback callback);
    void RequestReward();
    void CheckLoadFail();
    bool IsBannerFailed() const;

    AdMobBanner& Banner() { return *adMobBanner; }
    AdMobInterstitial& Interstitial() { return *adMobInterstitial; }
    AdMobRewardVideo& RewardVideo() { return *adMobRewardVideo; }

private:
    const std::unique_ptr<AdMobBanner> adMobBanner;
    const std::unique_ptr<AdMobInterstitial> adMobInterstitial;
    const std::unique_ptr<AdMobRewardVideo> adMobRewardVideo;
};

} // namespace Quorvane::Template::Global::Ads
