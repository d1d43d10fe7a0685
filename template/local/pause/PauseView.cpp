/*
 * Runs the pause screen, whose controller pauses time in OnOpen and releases it in OnClose. Resume
 * and the back key share one path that just opens the game view and leaves time alone. Exit
 * releases time itself, then loads the configured scene.
 */
#include "template/local/pause/PauseView.hpp"

#include "template/local/game/IGameView.hpp"

namespace Quorvane::Template::Local::Pause {

Common::PanelManager::UI::IUIController* PauseView::GetCurrentController() {
    return controller;
}

void PauseView::ResumeClick() {
    if (gameView)
        gameView->Open();
}

bool PauseView::OnBackButton() {
    ResumeClick();
    // The key counts as handled here, whether or not there was a game view to open.
    return true;
}

void PauseView::ExitClick() {
    if (controller)
        controller->ExitClicked();
}

void PauseUIController::OnOpen() {
    BaseUIController::OnOpen();
    if (timeScaleManager)
        timeScaleManager->Pause(this);
}

void PauseUIController::OnClose() {
    // Passes the same object as Pause did in OnOpen, so the release belongs to this screen's own
    // pause.
    if (timeScaleManager)
        timeScaleManager->Resume(this);
}

void PauseUIController::ExitClicked() {
    if (leaving)
        return;
    // Set before the load is asked for and not cleared in this class, so a second tap returns
    // early.
    leaving = true;
    // The next scene must start with the game running.
    OnClose();
    if (loadSceneManager)
        loadSceneManager->LoadScene(sceneToLoad, Engine::LoadSceneMode::Single);
}

FF_TYPE(PauseView, "Quorvane.Template.Local.Pause.PauseView", Common::PanelManager::UI::BaseView) {
    t.Implements<IPauseView, Common::PanelManager::UI::IBackButtonHandler>()
        .Inject("controller", &PauseView::controller)
        .Inject("gameView", &PauseView::gameView)
        .Method("ResumeClick", &PauseView::ResumeClick)
        .Method("ExitClick", &PauseView::ExitClick);
}

FF_TYPE(PauseUIController, "Quorvane.Template.Local.Pause.PauseUIController",
        Common::PanelManager::UI::BaseUIController) {
    t.Implements<IPauseUIController, Global::TimeScale::ITimeScaleChanger>()
        .Field("sceneToLoad", &PauseUIController::sceneToLoad)
        .Inject("loadSceneManager", &PauseUIController::loadSceneManager)
        .Inject("timeScaleManager", &PauseUIController::timeScaleManager);
}

} // namespace Quorvane::Template::Local::Pause
