/*
 * Fills the main menu from the level flow and passes its taps on to the game view, the controller
 * and the settings view. PostResolved opens the menu and takes the word a finished run may have
 * left; Start later acts on it through StartClick, the path the button uses too. Coins and plates
 * are read afresh on each focus. Without a level flow the menu shows 0 coins and level 1 as next.
 */
#include "template/local/menu/MenuView.hpp"

#include "template/local/game/IGameView.hpp"
#include "template/local/game/ILevelFlow.hpp"
#include "template/local/menu/MenuUIController.hpp"
#include "template/local/settings_panel/ISettingsView.hpp"

#include <algorithm>
#include <string>

namespace Quorvane::Template::Local::Menu {

void MenuView::PostResolved() {
    BaseView::PostResolved();
    Open();
    ShowMoney();
    ShowLevels();
    // A replayed level skips the menu: the scene was reloaded only to start
    // afresh. It starts at the first frame, once every object of the scene is awake.
    startPending = loadSceneManager && loadSceneManager->TakeWord(MenuUIController::StartOnLoadWord);
}

void MenuView::OnFocus() {
    BaseView::OnFocus();
    ShowMoney();
    ShowLevels();
}

void MenuView::ShowMoney() {
    if (Engine::Text* money = MoneyText.Get())
        money->SetText(std::to_string(levelFlow ? levelFlow->StoredMoney() : 0));
}

void MenuView::ShowLevels() {
    if (levelPlates.empty())
        return;
    const int next = levelFlow ? levelFlow->StoredLevel() : 0;
    const int count = static_cast<int>(levelPlates.size());
    // Slides the path so that the next level sits on the last plate once it would run past it.
    // With 5 plates, next = 2 gives first = 0 and two locked plates at the end; next = 7 gives
    // first = 3, so the plates hold levels 3 to 7, shown as 4 to 8.
    const int first = std::max(0, next - (count - 1));
    for (int i = 0; i < count; ++i)
        if (LevelPlate* plate = levelPlates[static_cast<size_t>(i)].Get()) {
            const int level = first + i;
            const LevelPlate::State state = level < next    ? LevelPlate::State::Won
                                            : level == next ? LevelPlate::State::Next
                                                            : LevelPlate::State::Locked;
            // BestStars is asked only about levels below next; the other plates get 0.
            plate->Show(level, levelFlow && state == LevelPlate::State::Won ? levelFlow->BestStars(level) : 0,
                        state);
        }
}

void MenuView::Start() {
    if (startPending) {
        // Cleared first, so the pending start is used up before the level begins.
        startPending = false;
        StartClick();
    }
}

// The game view is opened before the controller starts the level, so the switch of screen is
// requested ahead of the level flow's start.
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
        .Field("levelPlates", &MenuView::levelPlates)
        .Inject("controller", &MenuView::controller)
        .Inject("settingsView", &MenuView::settingsView)
        .Inject("gameView", &MenuView::gameView)
        .Inject("levelFlow", &MenuView::levelFlow)
        .Inject("loadSceneManager", &MenuView::loadSceneManager)
        .Method("StartClick", &MenuView::StartClick)
        .Method("SettingsClick", &MenuView::SettingsClick);
}

} // namespace Quorvane::Template::Local::Menu
