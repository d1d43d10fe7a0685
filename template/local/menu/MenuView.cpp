#include "template/local/menu/MenuView.hpp"

#include "template/local/game/IGameView.hpp"
#include "template/local/game/ILevelFlow.hpp"
#include "template/local/menu/MenuUIController.hpp"
#include "template/local/settings_panel/ISettingsView.hpp"

#include <string>

namespace Quorvane::Template::Local::Menu {

void MenuView::PostResolved() {
    BaseView::PostResolved();
    Open();
    ShowMoney();
    // A replayed level skips the menu: the scene was reloaded only to start
    // afresh. It starts at the first frame, once every object of the scene is awake.
    startPending = loadSceneManager && loadSceneManager->TakeWord(MenuUIController::StartOnLoadWord);
}

void MenuView::OnFocus() {
    BaseView::OnFocus();
    ShowMoney();
}

void MenuView::ShowMoney() {
    if (Engine::Text* money = MoneyText.Get())
        money->SetText(std::to_string(levelFlow ? levelFlow->StoredMoney() : 0));
}

void MenuView::Start() {
    if (startPending) {
        startPending = false;
        StartClick();
    }
}

void MenuView::StartClick() {
    if (gameView)
        gameView->Open();
    if (controller)
        controller->StartClicked();
}

void MenuView::SettingsClick() {
    if (settingsView)
        settingsView->Open();
}

FF_TYPE(MenuView, "Quorvane.Template.Local.Menu.MenuView", Common::PanelManager::UI::BaseView) {
    t.Implements<IMenuView>()
        .Singleton()
        .PostResolveDependency<Common::PanelManager::IPanelManager>()
        .Field("MoneyText", &MenuView::MoneyText)
        .Inject("controller", &MenuView::controller)
        .Inject("settingsView", &MenuView::settingsView)
        .Inject("gameView", &MenuView::gameView)
        .Inject("levelFlow", &MenuView::levelFlow)
        .Inject("loadSceneManager", &MenuView::loadSceneManager)
        .Method("StartClick", &MenuView::StartClick)
        .Method("SettingsClick", &MenuView::SettingsClick);
}

} // namespace Quorvane::Template::Local::Menu
