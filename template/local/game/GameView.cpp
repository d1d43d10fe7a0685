/*
 * Runs the in-level screen: it opens itself at start-up, shows or hides the drag hint, and passes
 * clicks on to the injected views and level flow. The pause button, the back key and a switch to
 * the background all end in PauseClick. Win and lose clicks go to the level flow when there is
 * one, and straight to the result view otherwise.
 */
#include "template/local/game/GameView.hpp"

#include "template/local/game/ILevelFlow.hpp"
#include "template/local/game_result/IGameResultView.hpp"
#include "template/local/pause/IPauseView.hpp"

namespace Quorvane::Template::Local::Game {

// The base start-up comes first; the view then opens without waiting for a caller.
void GameView::PostResolved() {
    BaseView::PostResolved();
    Open();
}

Common::PanelManager::UI::IUIController* GameView::GetCurrentController() {
    return controller;
}

// Passing false also hides a hand left over from an earlier showing. Hint and hand are each
// optional.
void GameView::ShowDragHint(bool withHand) {
    if (Engine::GameObject* hint = dragHint.Get())
        hint->SetActive(true);
    if (Engine::GameObject* hand = hintHand.Get())
        hand->SetActive(withHand);
}

void GameView::HideDragHint() {
    if (Engine::GameObject* hint = dragHint.Get())
        hint->SetActive(false);
    if (Engine::GameObject* hand = hintHand.Get())
        hand->SetActive(false);
}

// Reads the object's own flag, so it stays true while a parent is inactive.
bool GameView::IsDragHintShown() const {
    const Engine::GameObject* hint = dragHint.Get();
    return hint && hint->IsActiveSelf();
}

bool GameView::IsHintHandShown() const {
    const Engine::GameObject* hand = hintHand.Get();
    return hand && hand->IsActiveSelf();
}

void GameView::PauseClick() {
    if (pauseView)
        pauseView->Open();
}

// The level flow owns the outcome: it stores a win before it opens the result.
void GameView::WinClick() {
    // Without a level flow the result opens directly and this handler stores nothing.
    if (levelFlow)
        levelFlow->Win();
    else if (gameResultView)
        gameResultView->OpenForWin();
}

void GameView::LooseClick() {
    if (levelFlow)
        levelFlow->Lose();
    else if (gameResultView)
        gameResultView->OpenForLoose();
}

// Returns true even when there is no pause view to open.
bool GameView::OnBackButton() {
    PauseClick();
    return true;
}

void GameView::OnApplicationPause(bool paused) {
    // Only a level in play: on the menu, the pause and the result screens
    // the game is not running (or already stands still).
    if (paused && IsOpened && PanelManager && PanelManager->GetCurrentOpenedContentView() == this)
        PauseClick();
}

// Scene settings and button handlers are registered under these strings, so renaming a member here
// also means updating whatever refers to it by name. The injected pointers start as null, and the
// click handlers test them before use.
FF_TYPE(GameView, "Quorvane.Template.Local.Game.GameView", Common::PanelManager::UI::BaseView) {
    t.Implements<IGameView, Common::PanelManager::UI::IBackButtonHandler>()
        .Field("coinText", &GameView::coinText)
        .Field("levelText", &GameView::levelText)
        .Field("progressLevel", &GameView::progressLevel)
        .Field("dragHint", &GameView::dragHint)
        .Field("hintHand", &GameView::hintHand)
        .Inject("controller", &GameView::controller)
        .Inject("pauseView", &GameView::pauseView)
        .Inject("gameResultView", &GameView::gameResultView)
        .Inject("levelFlow", &GameView::levelFlow)
        .Method("PauseClick", &GameView::PauseClick)
        .Method("WinClick", &GameView::WinClick)
        .Method("LooseClick", &GameView::LooseClick);
}

FF_TYPE(GameUIController, "Quorvane.Template.Local.Game.GameUIController",
        Common::PanelManager::UI::BaseUIController) {
    t.Implements<IGameUIController>();
}

} // namespace Quorvane::Template::Local::Game
