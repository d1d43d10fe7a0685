/*
 * Shows and hides the banner strip and works out how much canvas space a network banner covers.
 * TogglePlaceForBanner only reserves that space, while Open with an app also fills the offline
 * panel with what the controller supplies. Both go through the plain Open, and Close undoes either
 * one. The app is remembered so that a later download tap knows which one it is for.
 */
#include "template/global/ads/AdsBannerView.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/device/Device.hpp"

namespace Quorvane::Template::Global::Ads {

void AdsBannerView::PostResolved() {
    // A negative id means no listener yet, so a repeated call cannot add a second one and make one
    // tap download twice.
    if (Engine::Button* b = downloadButton.Get(); b && downloadListener < 0)
        downloadListener = b->OnClick.AddListener([this] { DownloadButtonClick(); });
}

bool AdsBannerView::IsActive() {
    return Engine::Behaviour::GetGameObject()->IsActiveSelf();
}

void AdsBannerView::Open() {
    Engine::Behaviour::GetGameObject()->SetActive(true);
    if (adsBannerController)
        adsBannerController->OnOpen();
}

void AdsBannerView::Open(AppInfo* app) {
    Open();
    if (Engine::GameObject* panel = offlineBannerPanel.Get())
        panel->SetActive(true);
    if (app) {
        appInfo = app;
        if (Engine::Text* t = title.Get())
            t->SetText(adsBannerController->GetName(app));
        if (Engine::Image* s = splash.Get())
            s->Sprite = adsBannerController->GetSplash(app);
    }
    if (Engine::RectTransform* w = wrapper.Get())
        w->GetGameObject()->SetActive(app == nullptr);
}

void AdsBannerView::Close() {
    if (Engine::GameObject* panel = offlineBannerPanel.Get())
        panel->SetActive(false);
    Engine::Behaviour::GetGameObject()->SetActive(false);
    if (adsBannerController)
        adsBannerController->OnClose();
}

void AdsBannerView::DownloadButtonClick() {
    if (AppInfo* app = appInfo.Get())
        adsBannerController->Download(app);
}

void AdsBannerView::TogglePlaceForBanner(bool status) {
    if (!status) {
        Close();
        return;
    }
    Open();
    if (Engine::RectTransform* panel = rootPanel.Get())
        panel->SetSizeDelta(GetBannerPanelSize(true));
}

float AdsBannerView::DpxRatio() {
    const float dpi = Engine::Device::Dpi();
    return dpi != 0 ? dpi / TemplateDpi : 1.0f;
}

Engine::Vector2 AdsBannerView::GetBannerPanelSize(bool showing) {
    if (!showing)
        return {0, 0};
    // Zero means not computed yet. The first result is kept, and later calls return it even if the
    // screen or canvas has changed since.
    if (bannerSize != Engine::Vector2(0, 0))
        return bannerSize;
    const float r = DpxRatio();
    Engine::Vector2 canvas(static_cast<float>(Engine::Device::ScreenWidth()),
                           static_cast<float>(Engine::Device::ScreenHeight()));
    // Without a root canvas the screen size stands in, the ratios below cancel out and the result
    // is in pixels.
    if (Engine::RectTransform* root = rootCanvasTransform.Get())
        canvas = root->GetRect().Size();
    // Scales the banner's pixels by canvas over screen. At 480 dpi r is 3, so a 1080 x 1920 screen
    // with a 720 x 1280 canvas gives 720 / (1080 / 960) = 640 wide and 1280 / (1920 / 150) = 100
    // high.
    const float width = canvas.x / (static_cast<float>(Engine::Device::ScreenWidth()) / (r * 320.0f));
    const float height = canvas.y / (static_cast<float>(Engine::Device::ScreenHeight()) / (r * 50.0f));
    bannerSize = {width, height};
    return bannerSize;
}

FF_TYPE(AdsBannerView, "Quorvane.Template.Global.Ads.AdsBannerView", Engine::Behaviour) {
    t.Implements<IAdsBannerView, Kestrin::Core::IPostResolved>()
        .Singleton()
        .Field("rootCanvasTransform", &AdsBannerView::rootCanvasTransform)
        .Field("rootPanel", &AdsBannerView::rootPanel)
        .Field("offlineBannerPanel", &AdsBannerView::offlineBannerPanel)
        .Field("title", &AdsBannerView::title)
        .Field("splash", &AdsBannerView::splash)
        .Field("wrapper", &AdsBannerView::wrapper)
        .Field("downloadButton", &AdsBannerView::downloadButton)
        .Inject("adsBannerController", &AdsBannerView::adsBannerController);
}

} // namespace Quorvane::Template::Global::Ads
