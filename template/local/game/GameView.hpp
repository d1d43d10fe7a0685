#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"
#include "template/local/game/IGameView.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"

namespace Quorvane::Template::Local::Pause {
class IPauseView;
}
namespace Quorvane::Template::Local::GameResult {
class IGameResultView;
}

namespace Quorvane::Template::Local::Game {
class ILevelFlow;
}

namespace Quorvane::Template::Local::Game {

// The heads-up display of a run: level number, coins of this run, progress
// towards the finish, and the pause button. The level flow writes the labels.
class GameView : public Common::PanelManager::UI::BaseView,
                 public IGameView,
                 public Common::PanelManager::UI::IBackButtonHandler {
    FF_OBJECT(GameView)
public:
    // Scene settings.
    Engine::Ref<Engine::Text> coinText;
    Engine::Ref<Engine::Text> levelText;
    Engine::Ref<Engine::Slider> progressLevel;
    // "Drag to steer", shown from the start of a level until the first drag,
    // and the hand that shows the drag on the very first level.
    Engine::Ref<Engine::GameObject> dragHint;
    Engine::Ref<Engine::GameObject> hintHand;

    void ShowDragHint(bool withHand);
    void HideDragHint();
    bool IsDragHintShown() const;
    bool IsHintHandShown() const;

    void PostResolved() override;
    Common::PanelManager::UI::IUIController* GetCurrentController() override;
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }

    // Bound to the buttons.
    void PauseClick();
    void WinClick();
    void LooseClick();
    // The back key pauses a level in play, as the pause button does.
    bool OnBackButton() override;

    // Injected.
    IGameUIController* controller = nullptr;
    Pause::IPauseView* pauseView = nullptr;
    GameResult::IGameResultView* gameResultView = nullptr;
    ILevelFlow* levelFlow = nullptr;

protected:
    // A phone game sent to the background mid-level comes back paused.
    void OnApplicationPause(bool paused) override;
};

class GameUIController : public Common::PanelManager::UI::BaseUIController, public IGameUIController {
    FF_OBJECT(GameUIController)
};

} // namespace Quorvane::Template::Local::Game
