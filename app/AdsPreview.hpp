#pragma once
#include "template/global/ads/IAdsManager.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace App {

// The ads scene's driver: the game's scenery plays underneath while the ads
// manager goes through its rules in unscaled time: the banner from the
// start, an interstitial at 31 s (closed by the "player" at 34 s when it is
// the network's) and a rewarded video from 36 s. Run with --seconds to stop
// at the moment to look at, online or with --offline.
class AdsPreview : public Engine::Behaviour, public Quorvane::Template::Kestrin::Core::IPostResolved {
    FF_OBJECT(AdsPreview)
public:
    void PostResolved() override;

    Quorvane::Template::Global::Ads::IAdsManager* adsManager = nullptr;
    std::string underlyingScene = "Scenery";

protected:
    void Update() override;

private:
    bool interstitialAsked = false, interstitialClosed = false, rewardAsked = false;
};

} // namespace App
