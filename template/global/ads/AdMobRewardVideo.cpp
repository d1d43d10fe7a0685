/*
 * Plays the SDK's shared rewarded video and turns its events into a single result for each run.
 * Reward, failure and close events, and a run that cannot start, end in RewardCallbackRezult,
 * which uses up the stored callback, so the first of them decides. A close also starts the next
 * load, while a failure only raises the flag.
 */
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

void AdMobRewardVideo::Run(ResultCallback callback) {
    rewardedCallback = std::move(callback);
    if (!IsReady()) {
        // A run that cannot start still reports, so a waiting cover is taken down.
        RewardCallbackRezult(AdsResult::Failed);
        return;
    }
    rewardBasedVideo->Show();
}

bool AdMobRewardVideo::IsReady() const {
    return rewardBasedVideo->IsLoaded();
}

void AdMobRewardVideo::RewardCallbackRezult(AdsResult result) {
    ResultCallback callback = std::move(rewardedCallback);
    // Cleared before the call, so the callback may start another run and keep its new callback.
    rewardedCallback = nullptr;
    if (callback)
        callback(result);
}

} // namespace Quorvane::Template::Global::Ads
