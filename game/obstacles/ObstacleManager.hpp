#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

#include <vector>

namespace Game {

class AirPlaneFlying;
class Obstacle;
class WayLine;

// Throws obstacles and coins across the play area once the level has run for
// a while. Each template carries its own Obstacle settings (a template
// without one flies with the defaults); the thrower only tells each throw
// where its path runs.
class ObstacleManager : public Engine::Behaviour {
    FF_OBJECT(ObstacleManager)
public:
    Engine::Ref<Engine::Transform> SpawnPoint;
    Engine::Ref<Engine::Transform> Top;
    Engine::Ref<WayLine> Bottom;
    Engine::Ref<AirPlaneFlying> airPlane;
    std::vector<Engine::Ref<Engine::GameObject>> AllItem;
    // The character the throws are aimed at: the ring markers show where they
    // cross her height. Set by Aim: the thrower comes with the sky every scene
    // shares, she with the scene.
    Engine::Ref<Engine::GameObject> Character;

    // Starts on this service the routine that waits `sec` seconds of game time, then StartGame().
    void DelayStartGame(float sec);
    // The routine itself, for starting it from elsewhere.
    Engine::Routine DelayStartGameRoutine(float sec);
    void StartGame();
    // Throws at `character` from now on; she is also the one who drops from the airplane.
    void Aim(Engine::GameObject* character);

    // Gives a fresh clone its path (and an Obstacle with the defaults when its
    // template has none); returns its Obstacle.
    Obstacle* Launch(Engine::GameObject* clone);

    // Where throws still to come can cross the height `y` on their way down:
    // one point for each bottom point (x and z).
    void DescentCrossings(float y, std::vector<Engine::Vector2>& out) const;

    bool IsSpawning() const { return isSpawn; }
    float TimeSpawn() const { return timeSpawn; }
    float TimerSpawn() const { return timerSpawn; }

protected:
    void Update() override;

private:
    void Throw();

    bool isSpawn = false;
    float timerSpawn = 0;
    float timeSpawn = 1;
};

} // namespace Game
