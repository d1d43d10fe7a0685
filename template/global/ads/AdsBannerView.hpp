#pragma once
#include "template/global/ads/AppInfo.hpp"
#include "template/global/ads/IAdsBannerController.hpp"
#include "template/global/ads/IAdsBannerView.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Math.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"

namespace Quorvane::Template::Global::Ads {

// The banner strip of the ads canvas. It promotes an app when the network
// banner cannot show, and its panel takes, in canvas units, the screen area
// of the network banner so that the layout leaves room for it.
class AdsBannerView : public Engine::Behaviour, public IAdsBannerView, public Kestrin::Core::IPostResolved {
    FF_OBJECT(AdsBannerView)
public:
    static constexpr float TemplateDpi = 160;

    void PostResolved() override;

    void Open() override;
    void Open(AppInfo* appInfo) override;
    void Close() override;
    void TogglePlaceForBanner(bool status) override;
    void DownloadButtonClick();

    // The panel's size in canvas units: the standard 320 x 50 banner at the screen's density.
    Engine::Vector2 GetBannerPanelSize(bool showing);
    // Screen dots per inch over the template's 160, or 1 when the platform reports none.
    static float DpxRatio();
    AppInfo* CurrentApp() const { return appInfo.Get(); }

    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Banner;
    }
    bool IsOverlapFocus() override { return false; }
    bool CanBeClosedWithBackButton() override { return false; }
    bool IsActive() override;
    Common::PanelManager::UI::IUIController* GetCurrentController() override { return adsBannerController; }
    Engine::GameObject* GetGameObject() const override { return Engine::Behaviour::GetGameObject(); }
    void OnFocus() override {}
    void OnFocusLost() override {}
    void ResetInputCallers() override {}
    void ClosedByBackButton() override {}

    // Scene settings.
    Engine::Ref<Engine::RectTransform> rootCanvasTransform;
    Engine::Ref<Engine::RectTransform> rootPanel;
    Engine::Ref<Engine::GameObject> offlineBannerPanel;
    Engine::Ref<Engine::Text> title;
    Engine::Ref<Engine::Image> splash;
    Engine::Ref<Engine::RectTransform> wrapper;
    Engine::Ref<Engine::Button> downloadButton;
    // Injected.
    IAdsBannerController* adsBannerController = nullptr;

private:
    Engine::Ref<AppInfo> appInfo;
    Engine::Vector2 bannerSize{0, 0};
    int downloadListener = -1;
};

} // namespace Quorvane::Template::Global::Ads
