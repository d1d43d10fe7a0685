/*
 * Runs the full-screen page through one cycle: Open shows the object and tells the controller, the
 * chosen content is switched on, and Close hides it all again. Close ends with the callback left
 * by SetOnClosed, by which time the page is hidden and the controller has been told. Opening with
 * an app also copies its texts, pictures and rating into the widgets and remembers it for the
 * download button.
 */
#include "template/global/ads/AdsFullScreenView.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>

namespace Quorvane::Template::Global::Ads {

namespace {
// Switches the object that carries the transform. An empty reference is skipped, so a scene may
// leave parts of the page unset.
void SetActive(const Engine::Ref<Engine::RectTransform>& rt, bool on) {
    if (Engine::RectTransform* r = rt.Get())
        r->GetGameObject()->SetActive(on);
}
} // namespace

void AdsFullScreenView::PostResolved() {
    // Both ids stay negative until a listener is added, which keeps a repeated call from making
    // one tap act twice.
    if (Engine::Button* b = downloadButton.Get(); b && downloadListener < 0)
        downloadListener = b->OnClick.AddListener([this] { DownloadButtonClick(); });
    if (Engine::Button* b = closeButton.Get(); b && closeListener < 0)
        closeListener = b->OnClick.AddListener([this] { CloseButtonClick(); });
    // Starts hidden once the canvas is up.
    Invoke([this] { Close(); }, 0.1f);
}

bool AdsFullScreenView::IsActive() {
    return Engine::Behaviour::GetGameObject()->IsActiveSelf();
}

void AdsFullScreenView::Open() {
    Engine::Behaviour::GetGameObject()->SetActive(true);
    if (adsFullScreenController)
        adsFullScreenController->OnOpen();
}

void AdsFullScreenView::OpenWithLoading() {
    Open();
    SetActive(loadingRootContent, true);
}

void AdsFullScreenView::OpenWithApp(AppInfo* app) {
    Open();
    SetActive(appRootContent, true);
    if (app) {
        appInfo = app;
        if (Engine::Text* t = title.Get())
            t->SetText(adsFullScreenController->GetName(app));
        if (Engine::Image* s = splash.Get())
            s->Sprite = adsFullScreenController->GetSplash(app);
        if (Engine::Image* i = icon.Get())
            i->Sprite = adsFullScreenController->GetIcon(app);
        if (Engine::Text* f = feedback.Get())
            f->SetText(adsFullScreenController->GetFeedbacks(app));
        const float rate = adsFullScreenController->GetRate(app);
        // Each star shows its own point of the rate, clamped to 0..1. A rate of 4.2 fills stars 0
        // to 3 completely and star 4 to about 0.2, since 4.2 - 4 = 0.2.
        for (size_t i = 0; i < stars.size(); ++i)
            if (Engine::Image* star = stars[i].Get())
                star->SetFillAmount(std::clamp(rate - static_cast<float>(i), 0.0f, 1.0f));
    }
    SetActive(wrapper, app == nullptr);
}

void AdsFullScreenView::Close() {
    // Both contents go off because each way of opening only switches its own on; one left on would
    // show up in the next opening.
    SetActive(appRootContent, false);
    SetActive(loadingRootContent, false);
    Engine::Behaviour::GetGameObject()->SetActive(false);
    if (adsFullScreenController)
        adsFullScreenController->OnClose();
    if (onClosed) {
        // Taken out of the field before the call, so it runs once, and a callback that opens the
        // page again can set a new one without it being wiped afterwards.
        std::function<void()> callback = std::move(onClosed);
        onClosed = nullptr;
        callback();
    }
}

void AdsFullScreenView::SetOnClosed(std::function<void()> callback) {
    onClosed = std::move(callback);
}

void AdsFullScreenView::DownloadButtonClick() {
    if (AppInfo* app = appInfo.Get())
        adsFullScreenController->Download(app);
}

void AdsFullScreenView::CloseButtonClick() {
    Close();
}

FF_TYPE(AdsFullScreenView, "Quorvane.Template.Global.Ads.AdsFullScreenView", Engine::Behaviour) {
    t.Implements<IAdsFullScreenView, Kestrin::Core::IPostResolved>()
        .Singleton()
        .Field("appRootContent", &AdsFullScreenView::appRootContent)
        .Field("loadingRootContent", &AdsFullScreenView::loadingRootContent)
        .Field("title", &AdsFullScreenView::title)
        .Field("feedback", &AdsFullScreenView::feedback)
        .Field("icon", &AdsFullScreenView::icon)
        .Field("splash", &AdsFullScreenView::splash)
        .Field("stars", &AdsFullScreenView::stars)
        .Field("wrapper", &AdsFullScreenView::wrapper)
        .Field("downloadButton", &AdsFullScreenView::downloadButton)
        .Field("closeButton", &AdsFullScreenView::closeButton)
        .Inject("adsFullScreenController", &AdsFullScreenView::adsFullScreenController);
}

} // namespace Quorvane::Template::Global::Ads
