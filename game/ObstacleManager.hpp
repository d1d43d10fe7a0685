#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

#include <vector>

namespace Game {

class AirPlaneFlying;
class WayLine;

// Throws obstacles and coins across the play area once the level has run for
// a while, and measures the play area in world units every frame.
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

    bool IsSpawning() const { return isSpawn; }
    float TimeSpawn() const { return timeSpawn; }
    float TimerSpawn() const { return timerSpawn; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Throw();

    bool isSpawn = false;
    float timerSpawn = 0;
    float timeSpawn = 1;
};

} // namespace Game
