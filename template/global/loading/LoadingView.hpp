#pragma once
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/loading/ILoadingView.hpp"
#include "template/global/loading/SceneBackgroundsPack.hpp"
#include "template/global/localization/ILocalizationManager.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"

#include <array>
#include <string>
#include <vector>

namespace Quorvane::Template::Global::Loading {

// The full-screen loading screen: a background picture, a progress bar whose
// percentage creeps towards 99 while shown, and a random translated hint. It
// shows and hides its own scene object. Its timers run on unscaled time, so a
// load started while game time stands still still finishes.
//
// Every scene load through the scene loading manager shows it: it opens with
// the target scene's name when the load is requested and closes once the new
// scene has arrived and its scene context has finished starting, so the first
// frame of a new scene is never a half-built one; a load faster than a frame
// still shows the 100% frame.
class LoadingView : public Engine::Behaviour, public ILoadingView, public Kestrin::Core::IPostResolved {
    FF_OBJECT(LoadingView)
public:
    static constexpr const char* PercentagePostfix = "%";
    // Seconds over which the shown percentage is driven to 99.
    static constexpr float ProgressTime = 30.0f;
    static constexpr float CloseDelay = 0.1f;
    static const std::array<std::string, 3> hintKeys;

    // Scene settings.
    Engine::Ref<Engine::RawImage> backgroundImage;
    Engine::Ref<Engine::Slider> loadingSlder;
    Engine::Ref<Engine::Text> loadingPercentText;
    Engine::Ref<Engine::GameObject> hintPanel;
    Engine::Ref<Engine::Text> hintText;
    std::vector<Engine::Ref<Engine::Texture>> backgroundTextures;
    std::vector<SceneBackgroundsPack> specificBackgroundsPacks;

    void PostResolved() override;

    void Open() override;
    void Open(const std::string& sceneName) override;
    // Shows 100% and hides CloseDelay seconds later, unless opened again meanwhile.
    void Close() override;
    void OnFocus() override {}
    void OnFocusLost() override {}
    Common::PanelManager::UI::IUIController* GetCurrentController() override { return nullptr; }
    Engine::GameObject* GetGameObject() const override { return Engine::Behaviour::GetGameObject(); }
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }
    bool IsOverlapFocus() override { return true; }
    bool IsActive() override { return isOpened; }
    void ResetInputCallers() override {}
    bool CanBeClosedWithBackButton() override { return false; }
    void ClosedByBackButton() override {}

    int DisplayedValue() const { return displayedValue; }
    // The scene whose load the view is covering; empty when none.
    const std::string& AwaitedScene() const { return awaitedScene; }
    Engine::Texture* CurrentBackground() const;

protected:
    void Update() override;

private:
    void TryOpen(bool useUniversalBackground);
    void SetLoadingPercent(int percent);
    void ShowRandomHint();
    void ShowBackground(const std::vector<Engine::Ref<Engine::Texture>>& pictures);
    void Deactivate();
    void ScheduleDeactivate(float delay);
    void OnBeforeLoadScene(const LoadScene::SceneEventParametrs& parameters);
    void OnLoadScene(const LoadScene::SceneEventParametrs& parameters);
    // Closes the cover once the awaited scene is there and started, or its load failed.
    void FollowSceneLoad();

    Localization::ILocalizationManager* localizationManager = nullptr;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    std::string awaitedScene;
    Engine::Scene arrivedScene;
    bool awaitedArrived = false;
    bool isOpened = false;
    int displayedValue = 0;
    float progressTimer = 0;
    // Pending deactivations: unscaled time due and the frame they were asked in
    // (a delay of 0 runs on the next frame, never in the frame that asked).
    struct PendingDeactivate {
        double due;
        int64_t frame;
    };
    std::vector<PendingDeactivate> pendingDeactivates;
};

} // namespace Quorvane::Template::Global::Loading
