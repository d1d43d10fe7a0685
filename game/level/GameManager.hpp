#pragma once
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/local/game/ILevelFlow.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <string>

namespace Quorvane::Template::Local::Game {
class GameView;
}
namespace Quorvane::Template::Local::GameResult {
class IGameResultView;
}

namespace Game {

class MainCamera;
class AirPlaneInMenu;
class ObstacleManager;
class FinishRise;
class Opening;
class TouchController;
class PlayerMove;

// The level flow of the game scene, a bean of its context: starts a level from
// the menu, keeps the heads-up display's coins and progress up to date, and
// owns the outcome: the character and the finish report a loss or a win here,
// which stores the progress and opens the result screen.
class GameManager : public Engine::Behaviour, public Quorvane::Template::Local::Game::ILevelFlow {
    FF_OBJECT(GameManager)
public:
    // Scene settings.
    Engine::Ref<MainCamera> MainGameCamera;
    Engine::Ref<AirPlaneInMenu> airPlaneInMenu;
    Engine::Ref<ObstacleManager> obstacleManager;
    Engine::Ref<FinishRise> finish;
    // The level's first seconds: she drops from the airplane and the camera follows.
    Engine::Ref<Opening> opening;
    // Her steering: the first drag of a level ends the "Drag to steer" hint.
    Engine::Ref<TouchController> touch;
    Engine::Ref<Engine::GameObject> Girl;
    Engine::Ref<Engine::GameObject> Man;
    // What a continue puts back where she was hit.
    Engine::Ref<PlayerMove> player;
    int Level = 0;
    int Money = 0;
    // Coins collected since the scene was loaded.
    int Coin = 0;

    // Seconds obstacles pass through her after a continue, and how near (world
    // units) an obstacle may be or cross her height in the next second and a
    // half to be cleared away then.
    static constexpr float ContinueProtection = 2;
    static constexpr float ContinueClearRadius = 3.5f;

    // Injected.
    Quorvane::Template::Global::Preference::IPreferenceManager* preferenceManager = nullptr;
    Quorvane::Template::Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    Quorvane::Template::Local::Game::GameView* gameScreen = nullptr;
    Quorvane::Template::Local::GameResult::IGameResultView* gameResultView = nullptr;

    void OnStartLevel() override;
    // On a win: the next level to play is the one after this (a replayed level
    // does not raise it twice), stored with the coin total and the level's best
    // stars. A loss stores nothing.
    void OnEndLevel(bool isWin);
    void Win() override;
    void Lose() override;
    int StoredMoney() override;
    int StoredLevel() override;
    int BestStars(int level) override;
    Quorvane::Template::Local::Game::RunOutcome Outcome() override { return outcome; }
    bool DoubleCoins() override;
    bool CanContinue() override;
    bool Continue() override;

    // One star for the finish, two for at least half the coins that came her
    // way, three for all of them.
    static int StarsFor(int coins, int coinsThrown);
    // The preference key of a level's best stars.
    static std::string BestStarsKey(int level);

    bool IsLevelStarted() const { return gameView.Get() != nullptr; }
    // The very first level (level 1 and no drag stored yet): the hint shows
    // its hand and the airplane throws nothing until the first drag.
    bool IsFirstRun() const { return firstRun; }
    bool HasDragged() const { return dragged; }
    // For players that are not new: the next level started is not a first
    // run, whatever is stored. Call it before the level starts. A recorded run
    // (the bots') does not see the call: there the first drag is given by input.
    void SkipFirstRunHint() { skipFirstRun = true; }
    float DistToFinish() const { return distToFinish; }
    float MaxDist() const { return maxDist; }

protected:
    void Update() override;
    void LateUpdate() override;

private:
    void WatchFirstDrag();
    Engine::Routine StartThrowingAfterFirstDrag(float seconds);
    void StartThrowing();
    // The level this run plays: the stored next one, or the one Replay asked for.
    int LevelToPlay();
    // Coins thrown so far that have come down to her height.
    int CoinsThrownPastHer() const;
    void ClearObstaclesNear(const Engine::Vector3& at);

    Engine::Ref<Quorvane::Template::Local::Game::GameView> gameView;
    bool firstRun = false;
    bool dragged = false;
    bool skipFirstRun = false;
    // The first run's delay is over and the airplane waits for the first drag.
    bool throwsHeld = false;
    float stepProgress = 2;
    float distToFinish = 0;
    float maxDist = 0;
    // The most of the distance she covered in this run.
    float covered = 0;
    // Coins of this scene already added to the stored total by an earlier win.
    int coinStored = 0;
    int coinAtStart = 0;
    bool ended = false;
    bool coinsDoubled = false;
    bool continued = false;
    Quorvane::Template::Local::Game::RunOutcome outcome;
};

} // namespace Game
