/*
 * Creates a banner view each time the banner is switched on and destroys it when it is switched
 * off. Load events arrive through a queue, possibly after the view was replaced, so each handler
 * carries its own view and compares it with the current one. A failure raises a flag that the next
 * load clears; nothing here retries by itself.
 */
#include "template/global/ads/AdMobBanner.hpp"

#include <algorithm>

namespace Quorvane::Template::Global::Ads {

using Engine::Ads::AdPosition;
using BannerView = Engine::Ads::BannerView;

AdMobBanner::AdMobBanner(const std::string& id_, const std::string& testDeviceId_, MainThreadPost post)
    : AbstractAdMob(std::move(post)), id(id_), testDeviceId(testDeviceId_) {}

AdMobBanner::~AdMobBanner() {
    for (const auto& w : made)
        if (auto v = w.lock()) {
            v->OnAdLoaded.Clear();
            v->OnAdFailedToLoad.Clear();
        }
    if (bannerView && !bannerView->IsDestroyed()) {
        bannerView->Hide();
        bannerView->Destroy();
    }
}

void AdMobBanner::Toggle(bool show) {
    // After a failed load the banner still counts as active, so only switching it off and on again
    // starts another load.
    if (show == isBannerActive)
        return;
    isBannerActive = show;
    if (show) {
        LoadNew();
        return;
    }
    if (bannerView) {
        // A view the SDK already gave up on may refuse; the wrapper drops it either way.
        try {
            bannerView->Hide();
        } catch (...) {
        }
        try {
            bannerView->Destroy();
        } catch (...) {
        }
        bannerView = nullptr;
    }
}

void AdMobBanner::LoadNew() {
    isFailedToLoad = false;
    if (bannerView && !bannerView->IsDestroyed())
        bannerView->Destroy();
    std::shared_ptr<BannerView> view =
        Engine::Ads::BannerView::Create(id, size, static_cast<AdPosition>(Position));
    // Entries of views already freed are pruned here, so the list does not grow with every
    // activation.
    made.erase(std::remove_if(made.begin(), made.end(), [](const auto& w) { return w.expired(); }),
               made.end());
    made.push_back(view);
    // A strong capture would let the view's own event list keep the view alive.
    std::weak_ptr<BannerView> weak = view;
    view->OnAdLoaded += OnMainThread<>([this, weak] {
        if (auto v = weak.lock())
            OnLoaded(v);
    });
    view->OnAdFailedToLoad += OnMainThread<Engine::Ads::AdFailedToLoadEventArgs>([this, weak] {
        if (auto v = weak.lock())
            OnFailedToLoad(v);
    });
    // The handlers are attached first so that no outcome of the load goes unheard.
    view->LoadAd(CreateAdRequest(testDeviceId));
    bannerView = view;
}

void AdMobBanner::OnFailedToLoad(const std::shared_ptr<BannerView>& view) {
    if (!view->IsDestroyed())
        view->Destroy();
    if (view == bannerView)
        bannerView = nullptr;
    isFailedToLoad = true;
}

void AdMobBanner::OnLoaded(const std::shared_ptr<BannerView>& view) {
    if (view != bannerView && !view->IsDestroyed()) {
        // A load that finished after a newer one started.
        view->Hide();
        view->Destroy();
    }
    if (!isBannerActive && view == bannerView)
        bannerView = nullptr;
}

} // namespace Quorvane::Template::Global::Ads
