#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/global/ads/IAdsManager.hpp"
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include "engine/core/object/GameObject.hpp"

#include <string>

namespace Quorvane::Template::Local::Game {
class IGameView;
}
namespace Quorvane::Template::Local::Menu {
class IMenuView;
}

namespace Quorvane::Template::Local::GameResult {

// The end of a run, with one set of widgets for a win and one for a loss.
class GameResultView : public Common::PanelManager::UI::BaseView, public IGameResultView {
    FF_OBJECT(GameResultView)
public:
    // Scene settings.
    Engine::Ref<Engine::GameObject> winRootContent;
    Engine::Ref<Engine::GameObject> looseRootContent;

    Common::PanelManager::UI::IUIController* GetCurrentController() override;
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }
    void OpenForLoose() override;
    void OpenForWin() override;

    // Bound to the buttons.
    void ReplayClick();
    void NextClick();
    void MenuClick();

    // Injected.
    IGameResultUIController* controller = nullptr;
};

class GameResultUIController : public Common::PanelManager::UI::BaseUIController,
                               public IGameResultUIController,
                               public Global::TimeScale::ITimeScaleChanger {
    FF_OBJECT(GameResultUIController)
public:
    void OnOpen() override;
    void OnClose() override;
    void OnWin() override;
    void OnLoose() override;
    void ReplayClicked() override;
    void NextClicked() override;
    void MenuClicked() override;

    bool IsLeaving() const { return leaving; }

    // Scene settings: base scene names. Menu loads `menuScene`; Replay and Next
    // load `gameScene` and start its level at once.
    std::string menuScene = "Game";
    std::string gameScene = "Game";
    // Injected.
    Global::TimeScale::ITimeScaleManager* timeScaleManager = nullptr;
    Global::Sound::ISoundManager* soundManager = nullptr;
    Global::Haptics::IHapticsManager* hapticsManager = nullptr;
    Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    Global::Ads::IAdsManager* adsManager = nullptr;
    Game::IGameView* gameView = nullptr;
    Menu::IMenuView* menuView = nullptr;

private:
    void Leave(const std::string& scene);
    // A load is under way: further taps are ignored until the scene is gone.
    bool leaving = false;
};

} // namespace Quorvane::Template::Local::GameResult
