#pragma once
#include "template/global/ads/AdsResult.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <functional>

namespace Quorvane::Template::Global::Ads {

// When banners, interstitials and rewarded videos may show, and by whom.
class IAdsManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IAdsManager)
public:
    using RewardCallback = std::function<void(AdsResult)>;
    virtual void ToggleBanner(bool show) = 0;
    virtual void ShowInterstitial() = 0;
    // The same rules; `closed` runs on the main thread once the interstitial
    // is gone, at once when none is shown (a screen that waits for it to leave).
    virtual void ShowInterstitial(std::function<void()> closed) = 0;
    virtual bool IsInterstitialReady() = 0;
    // The callback gets the result on the main thread; it is not called when
    // no rewarded video may run (callers check IsRewardReady first).
    virtual void RunRewardAds(RewardCallback callback) = 0;
    virtual bool IsRewardReady() = 0;
    // Whether a screen may offer a rewarded video now: one is ready, the
    // device is online and the ad-free period is not running.
    virtual bool CanOfferReward() = 0;
    virtual void MakeAdsFree() = 0;
};

} // namespace Quorvane::Template::Global::Ads
