/*
 * Puts two kinds of content on one page with a shared way in and out. OpenWithLoading and
 * OpenWithApp both build on Open, and the close button, the start-up hide and the ads manager all
 * end in Close. The controller supplies the app's data and hears of each opening and closing.
 */
#pragma once
#include "template/global/ads/AppInfo.hpp"
#include "template/global/ads/IAdsFullScreenController.hpp"
#include "template/global/ads/IAdsFullScreenView.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"

#include <functional>
#include <vector>

namespace Quorvane::Template::Global::Ads {

// The full-screen page of the ads canvas: an app promoted offline, or the
// cover that hides the game while a network ad comes up. The game is paused
// while it is open; its close button ends an offline page.
class AdsFullScreenView : public Engine::Behaviour,
                          public IAdsFullScreenView,
                          public Kestrin::Core::IPostResolved {
    FF_OBJECT(AdsFullScreenView)
public:
    void PostResolved() override;

    void Open() override;
    void OpenWithLoading() override;
    void OpenWithApp(AppInfo* appInfo) override;
    void Close() override;
    // Holds a single callback: setting another replaces it, and Close uses it up, so it has to be
    // set again for each showing.
    void SetOnClosed(std::function<void()> onClosed) override;
    void DownloadButtonClick();
    void CloseButtonClick();
    AppInfo* CurrentApp() const { return appInfo.Get(); }

    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::PopUp;
    }
    bool IsOverlapFocus() override { return true; }
    bool CanBeClosedWithBackButton() override { return false; }
    bool IsActive() override;
    Common::PanelManager::UI::IUIController* GetCurrentController() override {
        return adsFullScreenController;
    }
    // Qualified because the bare name would find this override and call itself without end.
    Engine::GameObject* GetGameObject() const override { return Engine::Behaviour::GetGameObject(); }
    void OnFocus() override {}
    void OnFocusLost() override {}
    void ResetInputCallers() override {}
    void ClosedByBackButton() override {}

    // Scene settings.
    Engine::Ref<Engine::RectTransform> appRootContent;
    Engine::Ref<Engine::RectTransform> loadingRootContent;
    Engine::Ref<Engine::Text> title;
    Engine::Ref<Engine::Text> feedback;
    Engine::Ref<Engine::Image> icon;
    Engine::Ref<Engine::Image> splash;
    // In rating order: entry 0 fills as the rate goes from 0 to 1, entry 4 from 4 to 5.
    std::vector<Engine::Ref<Engine::Image>> stars;
    Engine::Ref<Engine::RectTransform> wrapper;
    Engine::Ref<Engine::Button> downloadButton;
    Engine::Ref<Engine::Button> closeButton;
    // Injected.
    IAdsFullScreenController* adsFullScreenController = nullptr;

private:
    // Empty until OpenWithApp receives an app; until then a download tap does nothing.
    Engine::Ref<AppInfo> appInfo;
    std::function<void()> onClosed;
    // -1 until PostResolved has added the listener.
    int downloadListener = -1, closeListener = -1;
};

} // namespace Quorvane::Template::Global::Ads
