#pragma once
#include "template/global/ads/AbstractAdMob.hpp"

#include <functional>
#include <memory>
#include <string>

namespace Quorvane::Template::Global::Ads {

// The network interstitial: one loads as soon as the last one closed.
class AdMobInterstitial : public AbstractAdMob {
public:
    using Action = std::function<void()>;

    AdMobInterstitial(const std::string& id, const std::string& testDeviceId, MainThreadPost post);
    ~AdMobInterstitial() override;

    // Shows the loaded interstitial; `closeCallback` runs once when it ends.
    // With none loaded the callback runs at once.
    void Show(Action closeCallback);
    bool IsReady() const;
    void LoadNew();

    // The current interstitial, none after a failed load (tests and reports).
    const std::shared_ptr<Engine::Ads::InterstitialAd>& Interstitial() const { return interstitial; }

private:
    void HandleOnAdClosed(const std::shared_ptr<Engine::Ads::InterstitialAd>& ad);
    void HandleOnAdFailedToLoad(const std::shared_ptr<Engine::Ads::InterstitialAd>& ad);
    void AdClosedResult();
    void Forget(const std::shared_ptr<Engine::Ads::InterstitialAd>& ad);

    const std::string id;
    const std::string testDeviceId;
    std::shared_ptr<Engine::Ads::InterstitialAd> interstitial;
    Action currentCloseCallback;
};

} // namespace Quorvane::Template::Global::Ads
