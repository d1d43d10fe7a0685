/*
 * Puts the simulated ads on screen and tracks which one is showing. At most one full-screen ad,
 * interstitial or video, is up at a time and both use the same page object, while the banner strip
 * sits beside it under a shared overlay canvas. Showing or closing an ad changes flags and objects
 * at once but queues its events through Post, so handlers run on the SDK's thread and not inside
 * the caller. SyncCreatives, run late in the frame, swaps the strip when another banner takes
 * over, advances the video countdown and grants the reward.
 */
#include "engine/ads/AdsSdk.hpp"

// What the simulated network shows: the banner strip, the interstitial page and the
// rewarded video, drawn by the engine over the game.

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/device/Device.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Widgets.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::Ads {

// BannerView::LoadAd calls this on each load, so a banner that loads again is found here and keeps
// its old place. The list holds weak pointers: registering does not keep a banner alive.
void AdsSdk::RegisterBanner(const std::shared_ptr<BannerView>& b) {
    for (const auto& w : banners)
        if (w.lock() == b)
            return;
    banners.push_back(b);
}

// Walks from the back, so of two showing banners the later registered one wins; once that one is
// hidden, the earlier one comes through again. Null when none is showing.
std::shared_ptr<BannerView> AdsSdk::ShownBanner() const {
    for (auto it = banners.rbegin(); it != banners.rend(); ++it)
        if (auto b = it->lock(); b && b->IsShowing())
            return b;
    return nullptr;
}

// A refused ad keeps its loaded flag, so it can still be shown once the screen is free.
bool AdsSdk::ShowInterstitialAd(const std::shared_ptr<InterstitialAd>& ad) {
    if (interstitial || video) {
        Log::Warning("Ads SDK: another ad is on screen");
        return false;
    }
    interstitial = ad;
    ad->loaded = false; // a shown interstitial is spent
    ad->showing = true;
    BuildInterstitialPage();
    // The task holds its own shared pointer, so the ad lives until its handlers have run even if
    // the game lets go of it.
    Post(0, [ad] { ad->OnAdOpening.Raise(); });
    return true;
}

void AdsSdk::CloseInterstitial() {
    if (!interstitial)
        return;
    // The slot is emptied before the event is queued, so a closed handler that shows another ad is
    // not refused because of this one.
    std::shared_ptr<InterstitialAd> ad = std::move(interstitial);
    interstitial.reset();
    ad->showing = false;
    DestroyChild(page);
    Post(0, [ad] { ad->OnAdClosed.Raise(); });
}

bool AdsSdk::ShowVideo(const std::shared_ptr<RewardedVideoAd>& ad) {
    if (interstitial || video) {
        Log::Warning("Ads SDK: another ad is on screen");
        return false;
    }
    video = ad;
    ad->loaded = false;
    ad->showing = true;
    // Unscaled time keeps the countdown running when the game slows or stops its own time.
    videoStarted = Time::UnscaledTime();
    videoRewarded = false;
    BuildVideoPage();
    // One task raises both events, so nothing else in the queue can come between them.
    Post(0, [ad] {
        ad->OnAdOpening.Raise();
        ad->OnAdStarted.Raise();
    });
    return true;
}

// Gives 0 without a video and after the reward too, so callers check video first to tell the cases
// apart. With videoSeconds 5 and a start at 10.0, a call at 12.0 gives 3.
double AdsSdk::VideoSecondsLeft() const {
    if (!video || videoRewarded)
        return 0;
    return std::max(0.0, GetSettings().videoSeconds - (Time::UnscaledTime() - videoStarted));
}

// Closing before the countdown ends forfeits the reward, because SyncCreatives grants it only
// while video is set. After the reward the same button merely closes, and OnAdRewarded still comes
// before OnAdClosed since it was queued first.
void AdsSdk::SkipOrCloseVideo() {
    if (!video)
        return;
    std::shared_ptr<RewardedVideoAd> ad = std::move(video);
    video.reset();
    ad->showing = false;
    DestroyChild(page);
    Post(0, [ad] { ad->OnAdClosed.Raise(); });
}

// Clears the reference along with the object, so later checks see an empty slot; calling it on an
// empty one does nothing more.
void AdsSdk::DestroyChild(Ref<GameObject>& go) {
    if (GameObject* g = go.Get())
        Engine::Destroy(g);
    go = nullptr;
}

namespace {

// Pictures of the creatives, made here: nothing is downloaded.
std::unique_ptr<Texture> Picture(int w, int h, int kind) {
    // Four bytes per pixel, rows from the top. Both sides must be at least 2, since u and v divide
    // by the side minus one.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(w - 1);
            const float v = static_cast<float>(y) / static_cast<float>(h - 1); // 0 at the top
            float r, g, b;
            if (kind == 0) {
                // Banner: a warm gradient with diagonal stripes.
                r = 0.98f - 0.25f * u;
                g = 0.55f + 0.25f * u;
                b = 0.25f + 0.5f * u;
                // Even bands are darkened. In row 0, x from 0 to 13 is band 0 and dark, 14 to 27
                // is band 1 and plain; each row down shifts the bands 1.5 pixels to the left,
                // which makes the slant.
                if (static_cast<int>((static_cast<float>(x) + static_cast<float>(y) * 1.5f) / 14.0f) % 2 ==
                    0) {
                    r *= 0.92f;
                    g *= 0.92f;
                    b *= 0.92f;
                }
            } else if (kind == 1) {
                // Interstitial: an evening sky, a sun and two hills.
                r = 0.35f + 0.6f * v;
                g = 0.3f + 0.35f * v;
                b = 0.75f - 0.3f * v;
                // Scaling by w / h measures dx in picture heights like dy, so the sun is round on
                // a portrait picture. Its radius is the root of 0.012, about 0.11 of the height,
                // or 35 pixels of 320.
                const float dx = (u - 0.62f) * static_cast<float>(w) / static_cast<float>(h), dy = v - 0.4f;
                if (dx * dx + dy * dy < 0.012f) {
                    r = 1.0f;
                    g = 0.85f;
                    b = 0.35f;
                }
                // v grows downwards, so a pixel is inside a hill when v is greater than the curve.
                // The second hill is tested last and paints over the first.
                const float hill1 = 0.72f + 0.08f * std::sin(u * 6.0f);
                const float hill2 = 0.8f + 0.06f * std::sin(u * 9.0f + 1.0f);
                if (v > hill1) {
                    r = 0.2f;
                    g = 0.55f;
                    b = 0.3f;
                }
                if (v > hill2) {
                    r = 0.12f;
                    g = 0.42f;
                    b = 0.22f;
                }
            } else {
                // Video: a teal field with a play sign.
                r = 0.1f + 0.1f * v;
                g = 0.45f + 0.2f * u;
                b = 0.55f + 0.15f * v;
                // Measured in picture heights from the triangle's left edge. The half height
                // shrinks from 0.18 there to 0 at 0.3, so halfway, at 0.15, it is 0.09 and the tip
                // points right.
                const float px0 = (u - 0.42f) * static_cast<float>(w) / static_cast<float>(h);
                const float py0 = v - 0.5f;
                if (px0 > 0 && px0 < 0.3f && std::fabs(py0) < 0.18f * (1 - px0 / 0.3f)) {
                    r = g = b = 0.97f;
                }
            }
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // The clamp keeps the cast within a byte; the cast truncates, so 0.5 becomes 127.
            p[0] = static_cast<uint8_t>(std::clamp(r, 0.0f, 1.0f) * 255);
            p[1] = static_cast<uint8_t>(std::clamp(g, 0.0f, 1.0f) * 255);
            p[2] = static_cast<uint8_t>(std::clamp(b, 0.0f, 1.0f) * 255);
            p[3] = 255;
        }
    return Texture::FromPixels(w, h, px);
}

RectTransform* Place(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 size,
                     Vector2 position) {
    RectTransform* rt = go->GetRectTransform();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

// Fills the parent, less the inset on all four sides.
GameObject* Stretch(const std::string& name, Transform* parent, float inset = 0) {
    GameObject* go = GameObject::CreateUI(name, parent);
    go->GetRectTransform()->SetAnchors({0, 0}, {1, 1});
    go->GetRectTransform()->SetOffsets({inset, inset}, {-inset, -inset});
    return go;
}

// Without a sprite the image is a plain block of colour. It still takes touches unless the caller
// turns RaycastTarget off.
Image* AddImage(GameObject* go, const Color& c, Texture* sprite = nullptr) {
    Image* img = go->AddComponent<Image>();
    img->Color = c;
    if (sprite)
        img->Sprite = sprite;
    return img;
}

// Text lets touches through, so a label lying over a button does not swallow the tap meant for it.
Text* AddText(GameObject* go, const std::string& value, int size, TextAnchor align, const Color& c) {
    Text* t = go->AddComponent<Text>();
    t->SetText(value);
    t->FontSize = size;
    t->Alignment = align;
    t->Color = c;
    t->RaycastTarget = false;
    return t;
}

// The small label every test creative carries.
void Badge(Transform* parent, Vector2 anchor, Vector2 position) {
    // The one anchor also serves as pivot, so the badge's own corner lies on the parent's corner
    // and position moves it inwards: {0, 1} with {3, -3} is 3 right of and 3 below the top left.
    GameObject* badge = GameObject::CreateUI("TestAdBadge", parent);
    Place(badge, anchor, anchor, anchor, {52, 16}, position);
    AddImage(badge, Color(0.1f, 0.1f, 0.1f, 0.8f))->RaycastTarget = false;
    GameObject* label = Stretch("Label", badge->GetTransform());
    AddText(label, "Test Ad", 11, TextAnchor::MiddleCenter, Color(1, 1, 1, 1));
}

Button* AddButton(GameObject* go, const Color& c, Texture* sprite) {
    Image* img = AddImage(go, c, sprite);
    Button* b = go->AddComponent<Button>();
    b->TargetGraphic = img;
    return b;
}

} // namespace

// Every builder starts here, which also guarantees that pictures is filled before it is indexed.
// The pictures outlive the overlay: if the overlay is gone, only the objects are made again.
GameObject* AdsSdk::EnsureOverlay() {
    if (GameObject* o = overlay.Get())
        return o;
    if (pictures.empty()) {
        // The order matters: the builders take the banner at index 0, the interstitial at 1 and
        // the video at 2.
        pictures.push_back(Picture(320, 50, 0));
        pictures.push_back(Picture(180, 320, 1)); // portrait, as the page it fills
        pictures.push_back(Picture(320, 180, 2));
    }
    GameObject* o = GameObject::CreateUI("AdsSdkOverlay");
    DontDestroyOnLoad(o);
    auto* scaler = o->AddComponent<CanvasScaler>();
    scaler->UiScaleMode = ScaleMode::ConstantPixelSize;
    // Sizes on the overlay are in units of 1/160 inch. At 320 dpi the factor is 2, so a strip 50
    // units high covers 100 pixels.
    scaler->ScaleFactor = Device::Dpi() / 160.0f;
    auto* canvas = o->AddComponent<Canvas>();
    // Over everything the game draws, as an SDK's own window would be.
    canvas->SortingOrder = 32000;
    canvas->UpdateScreenLayout();
    overlay = o;
    return o;
}

void AdsSdk::BuildBannerStrip(const BannerView& b) {
    GameObject* o = EnsureOverlay();
    GameObject* s = GameObject::CreateUI("Banner", o->GetTransform());
    const Vector2 size(static_cast<float>(b.Size().Width), static_cast<float>(b.Size().Height));
    Vector2 anchor{0.5f, 0};
    switch (b.Position()) {
    case AdPosition::Top:
        anchor = {0.5f, 1};
        break;
    case AdPosition::TopLeft:
        anchor = {0, 1};
        break;
    case AdPosition::TopRight:
        anchor = {1, 1};
        break;
    case AdPosition::Bottom:
        anchor = {0.5f, 0};
        break;
    case AdPosition::BottomLeft:
        anchor = {0, 0};
        break;
    case AdPosition::BottomRight:
        anchor = {1, 0};
        break;
    case AdPosition::Center:
        anchor = {0.5f, 0.5f};
        break;
    }
    // Using the anchor as pivot too keeps the strip inside the screen: for Top, the middle of its
    // upper edge meets the middle of the screen's upper edge.
    Place(s, anchor, anchor, anchor, size, {0, 0});
    AddImage(s, Color(1, 1, 1, 1), pictures[0].get());
    GameObject* title = Stretch("Title", s->GetTransform(), 4);
    AddText(title, "Freefall test banner", 15, TextAnchor::MiddleCenter, Color(0.15f, 0.1f, 0.2f, 1));
    Badge(s->GetTransform(), {0, 1}, {3, -3});
    strip = s;
}

void AdsSdk::BuildInterstitialPage() {
    GameObject* o = EnsureOverlay();
    // The page slot is shared with the video, so whatever it still holds goes before a new page is
    // built.
    DestroyChild(page);
    GameObject* p = Stretch("Interstitial", o->GetTransform());
    AddImage(p, Color(0.05f, 0.05f, 0.08f, 0.92f)); // takes every touch meant for the game
    GameObject* pic = Stretch("Picture", p->GetTransform(), 24);
    AddImage(pic, Color(1, 1, 1, 1), pictures[1].get())->RaycastTarget = false;
    GameObject* caption = GameObject::CreateUI("Caption", pic->GetTransform());
    // Spans the picture's width, 70 units high, starting 12 above its lower edge.
    Place(caption, {0, 0}, {1, 0}, {0.5f, 0}, {0, 70}, {0, 12});
    AddText(caption, "Interstitial test ad\nTap X to return to the game", 18, TextAnchor::MiddleCenter,
            Color(1, 1, 1, 1));
    Badge(pic->GetTransform(), {0, 1}, {6, -6});
    GameObject* close = GameObject::CreateUI("CloseButton", p->GetTransform());
    Place(close, {1, 1}, {1, 1}, {1, 1}, {40, 40}, {-8, -8});
    Texture* knob = AssetDatabase::Load<Texture>("Knob");
    Button* b = AddButton(close, Color(0.95f, 0.95f, 0.95f, 1), knob);
    b->OnClick.AddListener([this] { CloseInterstitial(); });
    GameObject* x = Stretch("X", close->GetTransform());
    AddText(x, "X", 20, TextAnchor::MiddleCenter, Color(0.1f, 0.1f, 0.1f, 1));
    page = p;
}

// Builds the page in its starting state and keeps references to the countdown, the bar and the
// button label, which SyncCreatives updates while the video plays.
void AdsSdk::BuildVideoPage() {
    GameObject* o = EnsureOverlay();
    DestroyChild(page);
    GameObject* p = Stretch("RewardedVideo", o->GetTransform());
    AddImage(p, Color(0, 0, 0, 1));
    GameObject* pic = GameObject::CreateUI("Picture", p->GetTransform());
    Place(pic, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 200}, {0, 40});
    AddImage(pic, Color(1, 1, 1, 1), pictures[2].get())->RaycastTarget = false;
    Badge(pic->GetTransform(), {0, 1}, {6, -6});
    GameObject* count = GameObject::CreateUI("Countdown", p->GetTransform());
    // Offsets are from mid-screen and must not overlap: the picture runs from 140 above to 60
    // below, the countdown from 80 to 140 below, and the bar starts at 150 below.
    Place(count, {0, 0.5f}, {1, 0.5f}, {0.5f, 1}, {0, 60}, {0, -80});
    countdownText = AddText(count, "", 22, TextAnchor::MiddleCenter, Color(1, 1, 1, 1));
    GameObject* bar = GameObject::CreateUI("Progress", p->GetTransform());
    Place(bar, {0, 0.5f}, {1, 0.5f}, {0.5f, 1}, {-48, 8}, {0, -150});
    AddImage(bar, Color(0.3f, 0.3f, 0.3f, 1))->RaycastTarget = false;
    GameObject* fill = Stretch("Fill", bar->GetTransform());
    Image* f = AddImage(fill, Color(1, 0.8f, 0.2f, 1));
    f->RaycastTarget = false;
    f->Type = ImageType::Filled;
    f->FillMethod = FillMethod::Horizontal;
    f->SetFillAmount(0);
    progressFill = f;
    GameObject* skip = GameObject::CreateUI("SkipButton", p->GetTransform());
    Place(skip, {1, 1}, {1, 1}, {1, 1}, {96, 36}, {-10, -10});
    Texture* rounded = AssetDatabase::Load<Texture>("UISprite");
    Button* b = AddButton(skip, Color(0.9f, 0.9f, 0.9f, 0.9f), rounded);
    // Slicing keeps the sprite's rounded corners from stretching with the button; without the
    // sprite the button stays a plain block.
    if (rounded) {
        b->TargetGraphic->GetComponent<Image>()->Type = ImageType::Sliced;
        b->TargetGraphic->GetComponent<Image>()->SliceBorder = {12, 12, 12, 12};
        b->TargetGraphic->GetComponent<Image>()->PixelsPerUnit = 2;
    }
    b->OnClick.AddListener([this] { SkipOrCloseVideo(); });
    GameObject* label = Stretch("Label", skip->GetTransform());
    videoButtonText = AddText(label, "Skip", 16, TextAnchor::MiddleCenter, Color(0.1f, 0.1f, 0.1f, 1));
    page = p;
}

// OnLateFrame calls this after any WaitIdle, so with frame sync a banner loaded by this frame's
// tasks appears in the same frame.
void AdsSdk::SyncCreatives() {
    if (GameObject* o = overlay.Get())
        if (auto* scaler = o->GetComponent<CanvasScaler>())
            scaler->ScaleFactor = Device::Dpi() / 160.0f;

    // Banners: the newest one that is loaded and not hidden is the strip on screen.
    banners.erase(std::remove_if(banners.begin(), banners.end(),
                                 [](const std::weak_ptr<BannerView>& w) {
                                     auto b = w.lock();
                                     return !b || b->IsDestroyed();
                                 }),
                  banners.end());
    std::shared_ptr<BannerView> shown = ShownBanner();
    // Rebuilds only when a different banner should show, or when the strip object has vanished
    // while its banner still shows; otherwise the strip is left as it is.
    if (shown != stripOf.lock() || (shown && !strip.Get())) {
        DestroyChild(strip);
        if (shown)
            BuildBannerStrip(*shown);
        stripOf = shown;
    }

    if (video) {
        const double left = VideoSecondsLeft();
        // The lower bound avoids dividing by zero when videoSeconds is 0; such a video earns its
        // reward on the first sync.
        const double total = std::max(1e-6, GetSettings().videoSeconds);
        if (!videoRewarded && left <= 0) {
            // Set before posting, so later frames cannot grant the reward again.
            videoRewarded = true;
            // A copy for the task, because video may already be empty when it runs.
            std::shared_ptr<RewardedVideoAd> ad = video;
            Post(0, [ad] { ad->OnAdRewarded.Raise(Reward{"coins", 1}); });
        }
        // Rounded up, so 2.3 seconds left reads as 3 and the count does not show 0 before the
        // reward.
        if (Text* t = countdownText.Get())
            t->SetText(videoRewarded
                           ? "Reward earned: 1 coin"
                           : "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s");
        if (Text* t = videoButtonText.Get())
            t->SetText(videoRewarded ? "Close" : "Skip");
        // With 1.5 of 5 seconds left the bar is at 0.7.
        if (Image* f = progressFill.Get())
            f->SetFillAmount(static_cast<float>(videoRewarded ? 1.0 : 1.0 - left / total));
    }
}

} // namespace Engine::Ads
