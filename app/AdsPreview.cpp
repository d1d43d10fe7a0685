/*
 * Runs a fixed timetable against the injected ads manager: each step has a due time and a flag,
 * tested in every update, so a slow frame delays a step but cannot skip or repeat it.
 */
#include "app/AdsPreview.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

namespace App {

using Quorvane::Template::Global::Ads::AdsResult;

void AdsPreview::PostResolved() {
    // An empty name loads nothing; additive loading leaves this scene, and so this driver, in
    // place.
    if (!underlyingScene.empty())
        Engine::World::Get().LoadSceneAsync(underlyingScene, Engine::LoadSceneMode::Additive);
}

void AdsPreview::Update() {
    if (!adsManager)
        return;
    const double now = Engine::Time::UnscaledTime();
    if (!interstitialAsked && now >= 31) {
        interstitialAsked = true;
        adsManager->ShowInterstitial();
    }
    // This goes by the clock alone and calls the SDK directly, whether or not an interstitial came
    // up.
    if (!interstitialClosed && now >= 34) {
        interstitialClosed = true;
        Engine::Ads::AdsSdk::Get().CloseInterstitial();
    }
    if (!rewardAsked && now >= 36) {
        rewardAsked = true;
        adsManager->RunRewardAds([](AdsResult r) {
            Engine::Log::Info("AdsPreview: rewarded video ended with {0}", static_cast<int>(r));
        });
    }
}

FF_TYPE(AdsPreview, "App.AdsPreview", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Kestrin::Core::IPostResolved>()
        .Singleton()
        .Inject("adsManager", &AdsPreview::adsManager)
        .Field("underlyingScene", &AdsPreview::underlyingScene);
}

} // namespace App
