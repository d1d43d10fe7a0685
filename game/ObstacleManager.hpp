#pragma once
#include "engine/core/Behaviour.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"

#include <vector>

namespace Quorvane::Template::Common::Pool {
class IPoolManager;
}

namespace Game {

class AirPlaneFlying;
class WayLine;

// Throws obstacles and coins across the play area once the level has run for
// a while, and measures the play area in world units every frame.
//
// Thrown objects are clones taken from the application's pool (the pool
// manager of the global context; a pool of its own where the scene runs
// without one, as the scenery does) and given back when their path ends or a
// coin is taken, so that throwing creates nothing once the pools are filled.
class ObstacleManager : public Engine::Behaviour {
    FF_OBJECT(ObstacleManager)
public:
    // The obstacle service of the loaded scene.
    static Engine::Ref<ObstacleManager> Instance;

    Engine::Ref<Engine::Transform> SpawnPoint;
    Engine::Ref<Engine::Transform> Top;
    Engine::Ref<WayLine> Bottom;
    Engine::Ref<AirPlaneFlying> airPlane;
    std::vector<Engine::Ref<Engine::GameObject>> AllItem;
    Engine::Ref<Engine::RectTransform> GameZone;

    // The play area in world units (x, y: the lower left corner); written only here.
    Engine::RectTransform::Rect WorldGameZone;

    // Starts on this service the routine that waits `sec` seconds of game time, then StartGame().
    void DelayStartGame(float sec);
    // The routine itself, for starting it from elsewhere.
    Engine::Routine DelayStartGameRoutine(float sec);
    void StartGame();

    // Gives a thrown object back to the pool it was taken from; one that came
    // from no pool (made by hand) is destroyed at the end of the frame.
    static void TakeBack(Engine::GameObject* thrown);
    // Clones made ahead, at the level's start, for each entry of `AllItem`
    // whose template has no pool yet: a few more than are ever seen in flight
    // at once, so that the pools seldom grow during play.
    static constexpr int ReadyPerEntry = 6;
    // The pool thrown objects come from, found (and readied) on first use; never none.
    Quorvane::Template::Common::Pool::IPoolManager* Pool();

    bool IsSpawning() const { return isSpawn; }
    float TimeSpawn() const { return timeSpawn; }
    float TimerSpawn() const { return timerSpawn; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Throw();
    void ReadyPools(Quorvane::Template::Common::Pool::IPoolManager& pool);

    // The pool and the component that is it, to tell when it has gone.
    Quorvane::Template::Common::Pool::IPoolManager* pool = nullptr;
    Engine::Ref<Engine::Component> poolComponent;

    bool isSpawn = false;
    float timerSpawn = 0;
    float timeSpawn = 1;
};

} // namespace Game
