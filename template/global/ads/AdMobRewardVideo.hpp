#pragma once
#include "template/global/ads/AbstractAdMob.hpp"
#include "template/global/ads/AdsResult.hpp"

#include <functional>
#include <memory>
#include <string>

namespace Quorvane::Template::Global::Ads {

// The network's shared rewarded video: each run reports exactly one result.
class AdMobRewardVideo : public AbstractAdMob {
public:
    using ResultCallback = std::function<void(AdsResult)>;

    AdMobRewardVideo(const std::string& id, const std::string& testDeviceId, MainThreadPost post);
    ~AdMobRewardVideo() override;

    // Plays the loaded video; true when it started. With none loaded, another ad
    // on screen or a run still waiting, the result is Failed at once.
    bool Run(ResultCallback callback);
    // Loaded, and no other full-screen ad is up.
    bool IsReady() const;
    void LoadNew();
    void RewardCallbackRezult(AdsResult result);

private:
    const std::string id;
    const std::shared_ptr<Engine::Ads::RewardedVideoAd> rewardBasedVideo;
    ResultCallback rewardedCallback;
    std::string testDeviceID;
    int rewardedToken = 0, failedToken = 0, closedToken = 0;
};

} // namespace Quorvane::Template::Global::Ads
