#include "game/level/GameManager.hpp"

#include "game/feedback/GameEvents.hpp"
#include "game/level/FinishRise.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/player/TouchController.hpp"
#include "game/scenery/AirPlaneInMenu.hpp"
#include "game/scenery/MainCamera.hpp"
#include "game/scenery/Opening.hpp"
#include "template/common/keys/ProgressKeysContainer.hpp"
#include "template/local/game/GameView.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include <string>

namespace Game {

using Quorvane::Template::Common::KeysContrainers::ProgressKeysContainer;
using Quorvane::Template::Local::Game::GameView;

// After every Update, so that a drag of a single frame is seen whatever the
// order the steering and the level flow run in.
void GameManager::LateUpdate() {
    WatchFirstDrag();
}

void GameManager::Update() {
    if (GameView* view = gameView.Get()) {
        if (Engine::Text* coins = view->coinText.Get())
            coins->SetText(std::to_string(Coin));
        if (Engine::Slider* progress = view->progressLevel.Get())
            progress->SetValueWithoutNotify(maxDist - distToFinish);
    }
    const Engine::GameObject* girl = Girl.Get();
    const Engine::GameObject* man = Man.Get();
    if (girl && man)
        distToFinish = glm::distance(girl->GetTransform()->GetPosition(), man->GetTransform()->GetPosition());
}

void GameManager::OnStartLevel() {
    GameView* view = gameScreen;
    gameView = Engine::Ref<GameView>(view);
    Level = preferenceManager ? preferenceManager->LoadDirectInt(ProgressKeysContainer::LevelKey, 0) : 0;
    if (view)
        if (Engine::Text* level = view->levelText.Get())
            level->SetText(std::to_string(Level + 1));
    firstRun = !skipFirstRun && Level == 0 && preferenceManager &&
               !preferenceManager->LoadValue<bool>(ProgressKeysContainer::FirstRunHintDoneKey, false);
    dragged = false;
    throwsHeld = false;
    if (view)
        view->ShowDragHint(firstRun);
    if (ObstacleManager* obstacles = obstacleManager.Get()) {
        obstacles->BeginLevel(Level);
        if (FinishRise* rise = finish.Get())
            rise->Place(obstacles->Design().Length);
        obstacles->Aim(Girl.Get());
        if (firstRun)
            StartCoroutine(StartThrowingAfterFirstDrag(5));
        else
            obstacles->StartCoroutine(obstacles->DelayStartGameRoutine(5));
    }
    if (Opening* shot = opening.Get()) {
        shot->Begin(Girl.Get());
    } else {
        if (AirPlaneInMenu* plane = airPlaneInMenu.Get())
            plane->Crash();
        if (MainCamera* camera = MainGameCamera.Get())
            camera->StartCoroutine(camera->FallRoutine(1));
    }
    if (FinishRise* rise = finish.Get())
        rise->Begin();
    const Engine::GameObject* girl = Girl.Get();
    const Engine::GameObject* man = Man.Get();
    maxDist = girl && man
                  ? glm::distance(girl->GetTransform()->GetPosition(), man->GetTransform()->GetPosition())
                  : 0.0f;
    distToFinish = maxDist;
    if (view)
        if (Engine::Slider* progress = view->progressLevel.Get()) {
            progress->MaxValue = maxDist;
            progress->SetValueWithoutNotify(0);
        }
}

void GameManager::WatchFirstDrag() {
    const TouchController* t = touch.Get();
    if (dragged || !IsLevelStarted() || !t || t->DirectionMove == Engine::Vector2(0))
        return;
    // A drag, not a tap: the finger has moved from where it came down.
    dragged = true;
    if (GameView* view = gameView.Get())
        view->HideDragHint();
    if (firstRun && preferenceManager)
        preferenceManager->SaveValue<bool>(ProgressKeysContainer::FirstRunHintDoneKey, true);
    if (throwsHeld)
        StartThrowing();
}

Engine::Routine GameManager::StartThrowingAfterFirstDrag(float seconds) {
    Engine::Ref<GameManager> self(this);
    co_await Engine::WaitForSeconds{seconds};
    // The airplane's own timing (its first throw a second later) counts from
    // when it starts throwing, so the wait shifts the level, not its rhythm.
    if (GameManager* m = self.Get()) {
        if (m->dragged)
            m->StartThrowing();
        else
            m->throwsHeld = true;
    }
}

void GameManager::StartThrowing() {
    throwsHeld = false;
    if (ObstacleManager* obstacles = obstacleManager.Get())
        obstacles->StartGame();
}

void GameManager::OnEndLevel(bool isWin) {
    if (!isWin || !preferenceManager)
        return;
    ++Level;
    preferenceManager->SaveDirectInt(ProgressKeysContainer::LevelKey, Level);
    // `Coin` counts from this scene's load, and a reload forgets it: the stored
    // total grows by the coins not yet added instead of being replaced.
    const int total = StoredMoney() + (Coin - coinStored);
    coinStored = Coin;
    preferenceManager->SaveDirectInt(ProgressKeysContainer::MoneyKey, total);
}

void GameManager::Win() {
    OnEndLevel(true);
    if (GameEvents* events = GameEvents::Of(Girl.Get()))
        events->Won.Raise({events->GetTransform()->GetPosition()});
    if (gameResultView)
        gameResultView->OpenForWin();
}

void GameManager::Lose() {
    OnEndLevel(false);
    if (gameResultView)
        gameResultView->OpenForLoose();
}

int GameManager::StoredMoney() {
    return preferenceManager ? preferenceManager->LoadDirectInt(ProgressKeysContainer::MoneyKey, 0) : 0;
}

} // namespace Game

FF_TYPE(Game::GameManager, "Game.GameManager", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Local::Game::ILevelFlow>()
        .Field("MainGameCamera", &Game::GameManager::MainGameCamera)
        .Field("airPlaneInMenu", &Game::GameManager::airPlaneInMenu)
        .Field("obstacleManager", &Game::GameManager::obstacleManager)
        .Field("finish", &Game::GameManager::finish)
        .Field("opening", &Game::GameManager::opening)
        .Field("touch", &Game::GameManager::touch)
        .Field("Girl", &Game::GameManager::Girl)
        .Field("Man", &Game::GameManager::Man)
        .Field("Money", &Game::GameManager::Money)
        .Field("Coin", &Game::GameManager::Coin)
        .Inject("preferenceManager", &Game::GameManager::preferenceManager)
        .Inject("gameScreen", &Game::GameManager::gameScreen)
        .Inject("gameResultView", &Game::GameManager::gameResultView);
}
