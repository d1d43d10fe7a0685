#pragma once
#include "template/global/ads/IAdsManager.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Global::Ads {

// The ads manager of a build without advertising: nothing shows, and a
// rewarded video fails at once.
class DisabledAdsManager : public Engine::Behaviour, public IAdsManager, public Kestrin::Core::IPostResolved {
    FF_OBJECT(DisabledAdsManager)
public:
    void PostResolved() override {}
    void ToggleBanner(bool) override {}
    void ShowInterstitial() override {}
    void ShowInterstitial(std::function<void()> closed) override {
        if (closed)
            closed();
    }
    bool IsInterstitialReady() override { return false; }
    void RunRewardAds(RewardCallback callback) override {
        if (callback)
            callback(AdsResult::Failed);
    }
    bool IsRewardReady() override { return false; }
    bool CanOfferReward() override { return false; }
    void MakeAdsFree() override {}
};

} // namespace Quorvane::Template::Global::Ads
