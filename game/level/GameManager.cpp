/*
 * Runs a level from its start to its result. OnStartLevel sets up the scene and the delay before
 * throwing, Update measures the distance left between girl and man, and Win or Lose closes the
 * level through OnEndLevel, which fills `outcome` and saves what was earned. DoubleCoins and
 * Continue work on that closed state afterwards. `ended` ties these together: it lets one ending
 * through, and Continue clears it so that the level can end again.
 */
#include "game/level/GameManager.hpp"

#include "game/feedback/GameEvents.hpp"
#include "game/level/FinishRise.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/TouchController.hpp"
#include "game/scenery/AirPlaneInMenu.hpp"
#include "game/scenery/MainCamera.hpp"
#include "game/scenery/Opening.hpp"
#include "template/common/keys/ProgressKeysContainer.hpp"
#include "template/local/game/GameView.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include "engine/core/world/World.hpp"

#include <algorithm>
#include <cstdlib>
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
        // The distance was measured at the end of the previous Update, so the bar trails the
        // characters by one frame.
        if (Engine::Slider* progress = view->progressLevel.Get())
            progress->SetValueWithoutNotify(maxDist - distToFinish);
        // Keeps the farthest point reached, which OnEndLevel turns into the share of the way;
        // after the end it no longer changes.
        if (!ended)
            covered = std::max(covered, maxDist - distToFinish);
    }
    const Engine::GameObject* girl = Girl.Get();
    const Engine::GameObject* man = Man.Get();
    if (girl && man)
        distToFinish = glm::distance(girl->GetTransform()->GetPosition(), man->GetTransform()->GetPosition());
}

void GameManager::OnStartLevel() {
    GameView* view = gameScreen;
    gameView = Engine::Ref<GameView>(view);
    Level = LevelToPlay();
    coinAtStart = Coin;
    if (view)
        if (Engine::Text* level = view->levelText.Get())
            level->SetText(std::to_string(Level + 1));
    // The hint and the held throws belong to level 0 alone, and only until a first drag has been
    // saved. Without a preference manager there is no first run.
    firstRun = !skipFirstRun && Level == 0 && preferenceManager &&
               !preferenceManager->LoadValue<bool>(ProgressKeysContainer::FirstRunHintDoneKey, false);
    dragged = false;
    throwsHeld = false;
    if (view)
        view->ShowDragHint(firstRun);
    // The finish must be placed before `maxDist` is measured below, or the bar's range would come
    // from the platform's old position.
    if (ObstacleManager* obstacles = obstacleManager.Get()) {
        obstacles->BeginLevel(Level);
        if (FinishRise* rise = finish.Get())
            rise->Place(obstacles->Design().Length);
        obstacles->Aim(Girl.Get());
        // Both ways wait five seconds; the first run also needs a drag before anything is thrown.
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
    // The full way is the start distance; if either character is missing it is 0, and OnEndLevel
    // guards its division against that.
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

// Acts once per level start, on the first frame with a non-zero direction after the level has
// started. It also releases throws whose wait ran out before she was steered.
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

// Throwing starts at the later of two moments, the end of the wait or the first drag. With a wait
// of 5 seconds, a drag at second 2 means a start at 5, and a drag at second 8 a start at 8, made
// by WatchFirstDrag. The reference is checked after the wait because the manager may be gone by
// then.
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

// A requested level counts only if the whole word is a number from 0 to the stored level. With 3
// stored, "2" is played, while "2x", an empty word and "4" fall back to 3.
int GameManager::LevelToPlay() {
    std::string asked;
    if (loadSceneManager && loadSceneManager->TakeWord(PlayLevelWord, asked)) {
        char* end = nullptr;
        const long level = std::strtol(asked.c_str(), &end, 10);
        if (end != asked.c_str() && *end == '\0' && level >= 0 && level <= StoredLevel())
            return static_cast<int>(level);
    }
    return StoredLevel();
}

void GameManager::OnEndLevel(bool isWin) {
    ended = true;
    // Starts from a blank outcome, so nothing of a loss before Continue remains in the final
    // result.
    outcome = {};
    outcome.won = isWin;
    outcome.level = Level;
    outcome.coins = Coin - coinAtStart;
    outcome.totalBefore = StoredMoney();
    outcome.total = outcome.totalBefore;
    // A loss after covering 45 of 60 units gives 0.75; a win overwrites this with 1.
    outcome.reached = maxDist > 0 ? std::clamp(covered / maxDist, 0.0f, 1.0f) : 0.0f;
    outcome.bestStars = BestStars(Level);
    if (!isWin || !preferenceManager) {
        // Reading the stars stored the level's default: written now, with
        // the rest, rather than at some later moment of the worker's.
        if (preferenceManager)
            preferenceManager->EmergencySave();
        return;
    }
    outcome.reached = 1;
    outcome.coinsThrown = CoinsThrownPastHer();
    outcome.stars = StarsFor(outcome.coins, outcome.coinsThrown);
    // Only a better result is written, so replaying a level cannot lower its stars.
    if (outcome.stars > outcome.bestStars) {
        outcome.bestStars = outcome.stars;
        preferenceManager->SaveValue<int>(BestStarsKey(Level), outcome.stars);
    }
    // The stored next level never goes back: winning a replayed level leaves it.
    ++Level;
    // With 5 stored, winning level 2 leaves 5 in place, while winning level 5 stores 6.
    preferenceManager->SaveDirectInt(ProgressKeysContainer::LevelKey, std::max(Level, StoredLevel()));
    // `Coin` counts from this scene's load, and a reload forgets it: the stored
    // total grows by the coins not yet added instead of being replaced.
    const int total = outcome.totalBefore + (Coin - coinStored);
    // Remembers how much of `Coin` is already in the stored total. With 100 stored, `Coin` at 20
    // and 12 of them added before, the total becomes 108.
    coinStored = Coin;
    preferenceManager->SaveDirectInt(ProgressKeysContainer::MoneyKey, total);
    outcome.total = total;
    // The level, the coins and the stars in one commit, at once: a kill on the
    // result screen keeps the win, and the stored state at the end of a level
    // is the same in every run.
    preferenceManager->EmergencySave();
}

// All coins thrown give three stars, at least half give two, anything less gives one. Doubling
// avoids a rounded half: of 11 thrown, 6 earn two stars and 5 earn one. If none were thrown, the
// result is three.
int GameManager::StarsFor(int coins, int coinsThrown) {
    if (coins >= coinsThrown)
        return 3;
    return coins * 2 >= coinsThrown ? 2 : 1;
}

std::string GameManager::BestStarsKey(int level) {
    return std::string(ProgressKeysContainer::BestStarsKey) + std::to_string(level);
}

// Takes the thrower's count and subtracts each coin among the scene's root objects that has yet to
// cross her height on its current leg. The result is held at 0 or above, and without a girl
// nothing is subtracted.
int GameManager::CoinsThrownPastHer() const {
    const ObstacleManager* thrower = obstacleManager.Get();
    int thrown = thrower ? thrower->CoinsThrown() : 0;
    const Engine::GameObject* girl = Girl.Get();
    if (!girl)
        return thrown;
    // A coin still on its way down to her height could not have been caught yet.
    const float y = girl->GetTransform()->GetPosition().y;
    for (Engine::GameObject* root : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
        const Obstacle* coin = root->GetComponent<Obstacle>();
        Obstacle::Crossing crossing;
        if (coin && root->GetLayer() == Layers::Coin() && coin->State() == Obstacle::WayState::Eject &&
            coin->NextCrossing(y, crossing) && crossing.thisLeg)
            --thrown;
    }
    return std::max(thrown, 0);
}

void GameManager::Win() {
    if (ended)
        return;
    // The outcome is filled and saved before the event and the result view, so whoever reacts to
    // either finds it complete.
    OnEndLevel(true);
    if (GameEvents* events = GameEvents::Of(Girl.Get()))
        events->Won.Raise({events->GetTransform()->GetPosition()});
    if (gameResultView)
        gameResultView->OpenForWin();
}

// Closes the level as Win does, but raises no event from here.
void GameManager::Lose() {
    if (ended)
        return;
    OnEndLevel(false);
    if (gameResultView)
        gameResultView->OpenForLoose();
}

// Pays the won coins a second time, once at most. With 12 coins won and 112 stored, 124 is saved,
// and the outcome then shows 24 coins and a total going from 112 to 124. It refuses after a loss
// or when no coins were won.
bool GameManager::DoubleCoins() {
    if (!outcome.won || coinsDoubled || outcome.coins <= 0 || !preferenceManager)
        return false;
    coinsDoubled = true;
    outcome.totalBefore = outcome.total;
    outcome.total = StoredMoney() + outcome.coins;
    outcome.coins *= 2;
    preferenceManager->SaveDirectInt(ProgressKeysContainer::MoneyKey, outcome.total);
    // Coins a video paid for are not left to a later flush.
    preferenceManager->EmergencySave();
    return true;
}

// One continue is allowed, after a loss, and only while the player component reports IsPush.
bool GameManager::CanContinue() {
    const PlayerMove* move = player.Get();
    return ended && !outcome.won && !continued && move && move->IsPush();
}

bool GameManager::Continue() {
    if (!CanContinue())
        return false;
    PlayerMove* move = player.Get();
    continued = true;
    // Reopens the level: with `ended` still set, Win and Lose would return at once and Update
    // would stop recording progress.
    ended = false;
    move->Revive(ContinueProtection);
    ClearObstaclesNear(move->HitPoint());
    return true;
}

void GameManager::ClearObstaclesNear(const Engine::Vector3& at) {
    const float r2 = ContinueClearRadius * ContinueClearRadius;
    for (Engine::GameObject* root : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
        const Obstacle* obstacle = root->GetComponent<Obstacle>();
        if (!obstacle || root->GetLayer() == Layers::Coin())
            continue;
        const Engine::Vector3 p = root->GetTransform()->GetPosition();
        Obstacle::Crossing crossing;
        const bool near = glm::dot(p - at, p - at) < r2;
        const bool coming = obstacle->NextCrossing(at.y, crossing) && crossing.seconds < 1.5f &&
                            glm::distance(Engine::Vector2(crossing.at.x, crossing.at.z),
                                          Engine::Vector2(at.x, at.z)) < ContinueClearRadius;
        if (near || coming)
            Engine::Destroy(root);
    }
}

int GameManager::StoredMoney() {
    return preferenceManager ? preferenceManager->LoadDirectInt(ProgressKeysContainer::MoneyKey, 0) : 0;
}

// A negative stored value reads as level 0, so LevelToPlay never returns less than that.
int GameManager::StoredLevel() {
    return std::max(
        0, preferenceManager ? preferenceManager->LoadDirectInt(ProgressKeysContainer::LevelKey, 0) : 0);
}

int GameManager::BestStars(int level) {
    if (!preferenceManager)
        return 0;
    // A level without a record counts as 0 stars, and a stored number outside 0 to 3 is pulled
    // into that range before it is compared or shown.
    return std::clamp(preferenceManager->LoadValue<int>(BestStarsKey(level), 0), 0, 3);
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
        .Field("player", &Game::GameManager::player)
        .Field("Money", &Game::GameManager::Money)
        .Field("Coin", &Game::GameManager::Coin)
        .Inject("preferenceManager", &Game::GameManager::preferenceManager)
        .Inject("loadSceneManager", &Game::GameManager::loadSceneManager)
        .Inject("gameScreen", &Game::GameManager::gameScreen)
        .Inject("gameResultView", &Game::GameManager::gameResultView);
}
