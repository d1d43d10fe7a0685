/*
 * Runs a level from start to stored result. Starting finds the game view, loads the saved level
 * number, sets the airplane, obstacles and camera going, and measures the Girl to Man distance as
 * the length of the progress bar. Each frame then refreshes the view from the coin count and the
 * remaining distance, and a win writes level and money to the store.
 */
#include "game/GameManager.hpp"

#include "game/AirPlaneInMenu.hpp"
#include "game/MainCamera.hpp"
#include "game/ObstacleManager.hpp"
#include "template/kestrin/core/SceneContext.hpp"
#include "template/local/game/GameView.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <string>

namespace Game {

using Quorvane::Template::Kestrin::Core::SceneContext;
using Quorvane::Template::Local::Game::GameView;

Engine::Ref<GameManager> GameManager::instance;

void GameManager::Awake() {
    instance = Engine::Ref<GameManager>(this);
    ILevelFlow::SetInstance(this);
}

void GameManager::OnDestroy() {
    ILevelFlow::ClearInstance(this);
}

void GameManager::Update() {
    // Empty until OnStartLevel finds the view, so in the menu only the distance below is updated.
    if (GameView* view = gameView.Get()) {
        if (Engine::Text* coins = view->coinText.Get())
            coins->SetText(std::to_string(Coin));
        // Progress is the distance already closed: with maxDist 100 and 30 left the bar stands at
        // 70. The distance is the one measured in the previous frame, as it is refreshed further
        // down.
        if (Engine::Slider* progress = view->progressLevel.Get())
            progress->SetValueWithoutNotify(maxDist - distToFinish);
    }
    const Engine::GameObject* girl = Girl.Get();
    const Engine::GameObject* man = Man.Get();
    if (girl && man)
        distToFinish = glm::distance(girl->GetTransform()->GetPosition(), man->GetTransform()->GetPosition());
}

void GameManager::OnStartLevel() {
    GameView* view = SceneContext::Instance().GetBean<GameView>();
    gameView = Engine::Ref<GameView>(view);
    Level = Engine::KeyValueStore::Get().GetInt(levelKey, 0);
    if (view)
        if (Engine::Text* level = view->levelText.Get())
            level->SetText(std::to_string(Level + 1));
    if (AirPlaneInMenu* plane = airPlaneInMenu.Get())
        plane->Crash();
    if (ObstacleManager* obstacles = ObstacleManager::Instance.Get())
        obstacles->StartCoroutine(obstacles->DelayStartGameRoutine(5));
    if (MainCamera* camera = MainGameCamera.Get())
        camera->StartCoroutine(camera->FallRoutine(1));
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

void GameManager::OnEndLevel(bool isWin) {
    if (!isWin)
        return;
    Engine::KeyValueStore& store = Engine::KeyValueStore::Get();
    // Level must have been loaded by OnStartLevel; otherwise its default 0 would be raised to 1
    // and overwrite the saved number.
    ++Level;
    store.SetInt(levelKey, Level);
    // `Coin` counts from this scene's load, and a reload forgets it: the stored
    // total grows by the coins not yet added instead of being replaced.
    const int total = store.GetInt(moneyKey, 0) + (Coin - coinStored);
    // Marks these coins as added. From a stored 50, a win at Coin 10 gives 60, and a second in the
    // same scene at Coin 15 adds only 5.
    coinStored = Coin;
    store.SetInt(moneyKey, total);
}

} // namespace Game

FF_TYPE(Game::GameManager, "Game.GameManager", Engine::Behaviour) {
    t.Field("MainGameCamera", &Game::GameManager::MainGameCamera)
        .Field("airPlaneInMenu", &Game::GameManager::airPlaneInMenu)
        .Field("Girl", &Game::GameManager::Girl)
        .Field("Man", &Game::GameManager::Man)
        .Field("Money", &Game::GameManager::Money)
        .Field("Coin", &Game::GameManager::Coin);
}
