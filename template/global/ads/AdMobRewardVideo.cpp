#include "template/global/ads/AdMobRewardVideo.hpp"

namespace Quorvane::Template::Global::Ads {

AdMobRewardVideo::AdMobRewardVideo(const std::string& id_, const std::string& testDeviceId,
                                   MainThreadPost post)
    : AbstractAdMob(std::move(post)), id(id_),
      rewardBasedVideo(Engine::Ads::AdsSdk::Get().SharedRewardedVideo()), testDeviceID(testDeviceId) {
    // The tokens let the destructor remove just these handlers from the shared video.
    rewardedToken = rewardBasedVideo->OnAdRewarded.Add(
        OnMainThread<Engine::Ads::Reward>([this] { RewardCallbackRezult(AdsResult::Finished); }));
    failedToken =
        rewardBasedVideo->OnAdFailedToLoad.Add(OnMainThread<Engine::Ads::AdFailedToLoadEventArgs>([this] {
            RewardCallbackRezult(AdsResult::Failed);
            isFailedToLoad = true;
        }));
    closedToken = rewardBasedVideo->OnAdClosed.Add(OnMainThread<>([this] {
        // A reward handled earlier has already used up the callback, so Skipped reaches the caller
        // only when none came first.
        RewardCallbackRezult(AdsResult::Skipped);
        LoadNew();
    }));
    LoadNew();
}

AdMobRewardVideo::~AdMobRewardVideo() {
    // The video is shared and outlives this wrapper: its handlers into this one go.
    rewardBasedVideo->OnAdRewarded.Remove(rewardedToken);
    rewardBasedVideo->OnAdFailedToLoad.Remove(failedToken);
    rewardBasedVideo->OnAdClosed.Remove(closedToken);
}

void AdMobRewardVideo::LoadNew() {
    isFailedToLoad = false;
    rewardBasedVideo->LoadAd(CreateAdRequest(testDeviceID), id);
}

bool AdMobRewardVideo::Run(ResultCallback callback) {
    if (rewardedCallback) {
        // A run is still waiting for its result: it keeps its callback, and this
        // one reports at once rather than taking the other's place.
        if (callback)
            callback(AdsResult::Failed);
        return false;
    }
    rewardedCallback = std::move(callback);
    // A run that cannot start, or that the SDK refuses (another ad is up),
    // still reports, so a waiting cover is taken down: the SDK raises nothing then.
    if (!IsReady() || !rewardBasedVideo->Show()) {
        RewardCallbackRezult(AdsResult::Failed);
        return false;
    }
    return true;
}

bool AdMobRewardVideo::IsReady() const {
    const Engine::Ads::AdsSdk* sdk = Engine::Ads::AdsSdk::Find();
    return rewardBasedVideo->IsLoaded() && !(sdk && sdk->IsFullScreenAdShowing());
}

void AdMobRewardVideo::RewardCallbackRezult(AdsResult result) {
    ResultCallback callback = std::move(rewardedCallback);
    // Cleared before the call, so the callback may start another run and keep its new callback.
    rewardedCallback = nullptr;
    if (callback)
        callback(result);
}

} // namespace Quorvane::Template::Global::Ads
