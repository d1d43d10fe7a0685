#pragma once
#include "template/global/ads/AbstractAdMob.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Template::Global::Ads {

// The network banner: a fresh banner view for every activation.
class AdMobBanner : public AbstractAdMob {
public:
    // The SDK's bottom-left position.
    static constexpr int Position = 4;

    AdMobBanner(const std::string& id, const std::string& testDeviceId, MainThreadPost post);
    ~AdMobBanner() override;

    void Toggle(bool show);

    // The current banner view (tests and reports).
    const std::shared_ptr<Engine::Ads::BannerView>& GetBannerView() const { return bannerView; }
    bool IsBannerActive() const { return isBannerActive; }

private:
    void LoadNew();
    void OnLoaded(const std::shared_ptr<Engine::Ads::BannerView>& view);
    void OnFailedToLoad(const std::shared_ptr<Engine::Ads::BannerView>& view);

    const Engine::Ads::AdSize size = Engine::Ads::AdSize::Banner();
    const std::string id;
    std::shared_ptr<Engine::Ads::BannerView> bannerView;
    std::string testDeviceId;
    bool isBannerActive = false;
    // Every view made, so that none raises into this wrapper once it is gone.
    std::vector<std::weak_ptr<Engine::Ads::BannerView>> made;
};

} // namespace Quorvane::Template::Global::Ads
