#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/local/pause/IPauseView.hpp"

#include <string>

namespace Quorvane::Template::Local::Game {
class IGameView;
}

namespace Quorvane::Template::Local::Pause {

// The pause screen: Resume returns to the game, Exit leaves for the configured scene.
class PauseView : public Common::PanelManager::UI::BaseView,
                  public IPauseView,
                  public Common::PanelManager::UI::IBackButtonHandler {
    FF_OBJECT(PauseView)
public:
    Common::PanelManager::UI::IUIController* GetCurrentController() override;
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }

    // Bound to the buttons.
    void ResumeClick();
    void ExitClick();
    // The back key resumes, as Resume does.
    bool OnBackButton() override;

    // Injected.
    IPauseUIController* controller = nullptr;
    Game::IGameView* gameView = nullptr;
};

// Holds the game paused while the pause screen is the content.
class PauseUIController : public Common::PanelManager::UI::BaseUIController,
                          public IPauseUIController,
                          public Global::TimeScale::ITimeScaleChanger {
    FF_OBJECT(PauseUIController)
public:
    void OnOpen() override;
    void OnClose() override;
    void ExitClicked() override;

    bool IsLeaving() const { return leaving; }

    // Scene settings: one of the base scene names.
    std::string sceneToLoad = "Game";
    // Injected.
    Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    Global::TimeScale::ITimeScaleManager* timeScaleManager = nullptr;

private:
    // A load is under way: further taps are ignored until the scene is gone.
    bool leaving = false;
};

} // namespace Quorvane::Template::Local::Pause
