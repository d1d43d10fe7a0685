#pragma once
#include "template/common/panel_manager/IPanelManager.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/local/menu/IMenuView.hpp"
#include "template/local/menu/LevelPlate.hpp"

#include "engine/ui/Text.hpp"

namespace Quorvane::Template::Local::Game {
class IGameView;
class ILevelFlow;
} // namespace Quorvane::Template::Local::Game
namespace Quorvane::Template::Local::SettingsPanel {
class ISettingsView;
}

namespace Quorvane::Template::Local::Menu {

// The main menu: the stored coin total, the path of levels (the last ones won
// with their best stars, then the one Start plays), Start and Settings. The
// content shown when the game scene comes up.
class MenuView : public Common::PanelManager::UI::BaseView, public IMenuView {
    FF_OBJECT(MenuView)
public:
    // Scene settings.
    Engine::Ref<Engine::Text> MoneyText;
    // In order along the path; the level to play next is on the last plate
    // once enough levels are won, else the path starts at level 1.
    std::vector<Engine::Ref<LevelPlate>> levelPlates;

    void PostResolved() override;
    // Coins change on the shop's screen: the total is read again whenever the menu shows.
    void OnFocus() override;
    Common::PanelManager::UI::IUIController* GetCurrentController() override { return nullptr; }
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }

    // Bound to the buttons.
    void StartClick();
    void SettingsClick();

    // Injected.
    IMenuUIController* controller = nullptr;
    SettingsPanel::ISettingsView* settingsView = nullptr;
    Game::IGameView* gameView = nullptr;
    Game::ILevelFlow* levelFlow = nullptr;
    Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;

protected:
    void Start() override;

private:
    void ShowMoney();
    void ShowLevels();
    bool startPending = false;
};

} // namespace Quorvane::Template::Local::Menu
