/*
 * Starts the ads SDK and forwards calls to three wrappers, for the banner, the interstitial and
 * the rewarded video. SDK events come back through the executor's global queue; the wrappers' post
 * functions hold the executor by reference, so it must outlive them.
 */
#include "template/global/ads/AdMob.hpp"

#include "template/global/main_thread/IMainThreadExecutor.hpp"

namespace Quorvane::Template::Global::Ads {

namespace {

// The SDK is initialised before the wrappers below start their loads.
AbstractAdMob::MainThreadPost StartSdk(MainThread::IMainThreadExecutor& executor) {
    Engine::Ads::MobileAds::Initialize([](const Engine::Ads::InitializationStatus&) {});
    Engine::Ads::MobileAds::SetPauseAppOnBackground(true);
    // The global queue: a scene change must not drop a close or a reward.
    return [&executor](std::function<void()> f) { executor.RunGlobal(std::move(f)); };
}

} // namespace

// Members initialise in the order the class declares them, so the banner must stay first: StartSdk
// runs while its arguments are evaluated, before the other two constructors call LoadNew.
AdMob::AdMob(const std::string& bannerId, const std::string& interstitialId, const std::string& rewardedId,
             const std::string& testDeviceId, MainThread::IMainThreadExecutor& executor)
    : adMobBanner(std::make_unique<AdMobBanner>(bannerId, testDeviceId, StartSdk(executor))),
      adMobInterstitial(std::make_unique<AdMobInterstitial>(
          interstitialId, testDeviceId,
          [&executor](std::function<void()> f) { executor.RunGlobal(std::move(f)); })),
      adMobRewardVideo(
          std::make_unique<AdMobRewardVideo>(rewardedId, testDeviceId, [&executor](std::function<void()> f) {
              executor.RunGlobal(std::move(f));
          })) {}

void AdMob::ToggleBanner(bool show) {
    if (adMobBanner)
        adMobBanner->Toggle(show);
}

void AdMob::ShowInterstitial(AdMobInterstitial::Action closeCallback) {
    adMobInterstitial->Show(std::move(closeCallback));
}

bool AdMob::IsInterstitialReady() const {
    return adMobInterstitial->IsReady();
}

bool AdMob::IsRewardReady() const {
    return adMobRewardVideo->IsReady();
}

bool AdMob::RunReward(AdMobRewardVideo::ResultCallback callback) {
    return adMobRewardVideo->Run(std::move(callback));
}

void AdMob::RequestReward() {
    adMobRewardVideo->LoadNew();
}

// Retries only loads that have failed. LoadNew clears the flag as it starts, so calling this
// repeatedly does not restart a load still under way. The banner is left out; its failure is only
// reported, by IsBannerFailed.
void AdMob::CheckLoadFail() {
    if (adMobInterstitial->IsFailedToLoad())
        adMobInterstitial->LoadNew();
    if (adMobRewardVideo->IsFailedToLoad())
        adMobRewardVideo->LoadNew();
}

bool AdMob::IsBannerFailed() const {
    return adMobBanner->IsFailedToLoad();
}

} // namespace Quorvane::Template::Global::Ads
