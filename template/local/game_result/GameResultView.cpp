#include "template/local/game_result/GameResultView.hpp"

#include "template/local/game/IGameView.hpp"
#include "template/local/game/ILevelFlow.hpp"
#include "template/local/menu/IMenuView.hpp"
#include "template/local/menu/MenuUIController.hpp"

namespace Quorvane::Template::Local::GameResult {

Common::PanelManager::UI::IUIController* GameResultView::GetCurrentController() {
    return controller;
}

void GameResultView::OpenForWin() {
    Open();
    if (Engine::GameObject* loose = looseRootContent.Get())
        loose->SetActive(false);
    if (Engine::GameObject* win = winRootContent.Get())
        win->SetActive(true);
    if (controller)
        controller->OnWin();
}

void GameResultView::OpenForLoose() {
    Open();
    if (Engine::GameObject* loose = looseRootContent.Get())
        loose->SetActive(true);
    if (Engine::GameObject* win = winRootContent.Get())
        win->SetActive(false);
    if (controller)
        controller->OnLoose();
}

void GameResultView::ReplayClick() {
    if (controller)
        controller->ReplayClicked();
}

void GameResultView::NextClick() {
    if (controller)
        controller->NextClicked();
}

void GameResultView::MenuClick() {
    if (controller)
        controller->MenuClicked();
}

void GameResultUIController::OnOpen() {
    BaseUIController::OnOpen();
    if (timeScaleManager)
        timeScaleManager->Pause(this);
}

void GameResultUIController::OnClose() {
    BaseUIController::OnClose();
    if (timeScaleManager)
        timeScaleManager->Resume(this);
}

void GameResultUIController::OnWin() {
    if (soundManager)
        soundManager->Play("WinSound", 0);
    if (hapticsManager)
        hapticsManager->Play(Global::Haptics::HapticType::Success);
    Game::ILevelFlow::ReportEnd(true);
    if (adsManager)
        adsManager->ShowInterstitial();
}

void GameResultUIController::OnLoose() {
    if (soundManager)
        soundManager->Play("LooseSound", 0);
    Game::ILevelFlow::ReportEnd(false);
}

void GameResultUIController::ReplayClicked() {
    // The run left the character lifted or landed: the same state cannot be
    // played again, so the level starts afresh in a reloaded scene.
    if (leaving)
        return;
    if (loadSceneManager)
        loadSceneManager->LeaveWord(Menu::MenuUIController::StartOnLoadWord);
    Leave(gameScene);
}

void GameResultUIController::NextClicked() {
    if (leaving)
        return;
    if (loadSceneManager)
        loadSceneManager->LeaveWord(Menu::MenuUIController::StartOnLoadWord);
    Leave(gameScene);
}

void GameResultUIController::MenuClicked() {
    Leave(menuScene);
}

void GameResultUIController::Leave(const std::string& scene) {
    if (leaving)
        return;
    leaving = true;
    // The next scene must start with the game running.
    OnClose();
    if (loadSceneManager)
        loadSceneManager->LoadScene(scene, Engine::LoadSceneMode::Single);
}

FF_TYPE(GameResultView, "Quorvane.Template.Local.GameResult.GameResultView",
        Common::PanelManager::UI::BaseView) {
    t.Implements<IGameResultView>()
        .Field("winRootContent", &GameResultView::winRootContent)
        .Field("looseRootContent", &GameResultView::looseRootContent)
        .Inject("controller", &GameResultView::controller)
        .Method("ReplayClick", &GameResultView::ReplayClick)
        .Method("NextClick", &GameResultView::NextClick)
        .Method("MenuClick", &GameResultView::MenuClick);
}

FF_TYPE(GameResultUIController, "Quorvane.Template.Local.GameResult.GameResultUIController",
        Common::PanelManager::UI::BaseUIController) {
    t.Implements<IGameResultUIController, Global::TimeScale::ITimeScaleChanger>()
        .Field("menuScene", &GameResultUIController::menuScene)
        .Field("gameScene", &GameResultUIController::gameScene)
        .Inject("timeScaleManager", &GameResultUIController::timeScaleManager)
        .Inject("soundManager", &GameResultUIController::soundManager)
        .Inject("hapticsManager", &GameResultUIController::hapticsManager)
        .Inject("loadSceneManager", &GameResultUIController::loadSceneManager)
        .Inject("adsManager", &GameResultUIController::adsManager)
        .Inject("gameView", &GameResultUIController::gameView)
        .Inject("menuView", &GameResultUIController::menuView);
}

} // namespace Quorvane::Template::Local::GameResult
