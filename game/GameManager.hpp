#pragma once
#include "template/local/game/ILevelFlow.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <string>

namespace Quorvane::Template::Local::Game {
class GameView;
}

namespace Game {

class MainCamera;
class AirPlaneInMenu;

// The level flow of the game scene: starts a level from the menu, keeps the
// heads-up display's coins and progress up to date, and stores a won level.
class GameManager : public Engine::Behaviour, public Quorvane::Template::Local::Game::ILevelFlow {
    FF_OBJECT(GameManager)
public:
    // The level flow of the loaded scene.
    static Engine::Ref<GameManager> instance;

    Engine::Ref<MainCamera> MainGameCamera;
    Engine::Ref<AirPlaneInMenu> airPlaneInMenu;
    Engine::Ref<Engine::GameObject> Girl;
    Engine::Ref<Engine::GameObject> Man;
    int Level = 0;
    int Money = 0;
    // Coins collected since the scene was loaded.
    int Coin = 0;

    static constexpr const char* levelKey = "level";
    static constexpr const char* moneyKey = "Money";

    void OnStartLevel() override;
    void OnEndLevel(bool isWin) override;

    bool IsLevelStarted() const { return gameView.Get() != nullptr; }
    float DistToFinish() const { return distToFinish; }
    float MaxDist() const { return maxDist; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Ref<Quorvane::Template::Local::Game::GameView> gameView;
    float stepProgress = 2;
    float distToFinish = 0;
    float maxDist = 0;
    // Coins of this scene already added to the stored total by an earlier win.
    int coinStored = 0;
};

} // namespace Game
