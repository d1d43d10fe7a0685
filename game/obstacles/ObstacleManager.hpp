#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "game/level/LevelDesign.hpp"

#include <random>
#include <string>
#include <vector>

namespace Game {

class AirPlaneFlying;
class Obstacle;
class PlayArea;
class WayLine;

// Throws obstacles and coins across the play area once the level has run for
// a while. Each template carries its own Obstacle settings (a template
// without one flies with the defaults); the thrower decides what is thrown
// when and where it crosses her height, by the level's design, and draws all
// of it from the level's own random stream.
class ObstacleManager : public Engine::Behaviour {
    FF_OBJECT(ObstacleManager)
public:
    Engine::Ref<Engine::Transform> SpawnPoint;
    Engine::Ref<Engine::Transform> Top;
    Engine::Ref<WayLine> Bottom;
    Engine::Ref<AirPlaneFlying> airPlane;
    // Thrown with equal chance when the level's design names no throws.
    std::vector<Engine::Ref<Engine::GameObject>> AllItem;
    // The character the throws are aimed at: the ring markers show where they
    // cross her height. Set by Aim: the thrower comes with the sky every scene
    // shares, she with the scene.
    Engine::Ref<Engine::GameObject> Character;
    // The asset name of the level designs (looked up when a level begins, so
    // that a broken file costs the levels, not the scene), and the coin
    // thrown by their coin patterns.
    std::string Levels;
    Engine::Ref<Engine::GameObject> CoinItem;
    // Where she can be: coin patterns are laid out over it.
    Engine::Ref<PlayArea> Area;
    // Where throws appear on screen: the height (a fraction of the screen,
    // under the heads-up display) and the distance from the camera.
    float ScreenTop = 0.8f;
    float SpawnDepth = 6.5f;

    // Starts on this service the routine that waits `sec` seconds of game time, then StartGame().
    void DelayStartGame(float sec);
    // The routine itself, for starting it from elsewhere.
    Engine::Routine DelayStartGameRoutine(float sec);
    void StartGame();
    // Throws at `character` from now on; she is also the one who drops from the airplane.
    void Aim(Engine::GameObject* character);
    // Takes the design of the zero-based level `level` and seeds its stream
    // from the run's seed and the level number. Before StartGame.
    void BeginLevel(int level);
    const LevelDesign& Design() const { return design; }

    // Gives a fresh clone its path (and an Obstacle with the defaults when its
    // template has none); returns its Obstacle.
    Obstacle* Launch(Engine::GameObject* clone);

    // Where throws still to come can cross the height `y` on their way down:
    // one point for each bottom point (x and z).
    void DescentCrossings(float y, std::vector<Engine::Vector2>& out) const;

    // Coins thrown since the scene was loaded (the stars count those she could catch).
    int CoinsThrown() const { return coinsThrown; }

    bool IsSpawning() const { return isSpawn; }
    float TimeSpawn() const { return timeSpawn; }
    float TimerSpawn() const { return timerSpawn; }
    // The throws of this level so far (a pair is two), in order.
    struct ThrowRecord {
        // Seconds since throwing started.
        float at = 0;
        std::string item;
        // Where it crosses her height (x, z).
        Engine::Vector2 crossing{0};
        // Thrown by a coin pattern (or beside one), not drawn at an interval.
        bool patterned = false;
    };
    const std::vector<ThrowRecord>& Thrown() const { return thrown; }

protected:
    void Update() override;

private:
    void Throw();
    void ThrowCoins();
    Engine::GameObject* PickItem(bool obstacleOnly);
    Engine::GameObject* Clone(Engine::GameObject* item);
    // Throws `item` to cross her height at (x, z) = `at`; false without what a plan needs.
    bool Planned(Engine::GameObject* item, Engine::Vector2 at, bool patterned);
    Engine::Vector2 CrossingFor(bool teach);
    Engine::Vector2 AreaPoint(Engine::Vector2 fraction) const;
    float Draw(float min, float max);
    int DrawIndex(int count);

    LevelDesign design = DefaultLevel();
    std::mt19937_64 stream{LevelSeed(12345, 0)};
    bool isSpawn = false;
    float timerSpawn = 0;
    float timeSpawn = 1;
    float sinceStart = 0;
    std::vector<ThrowRecord> thrown;
    int obstaclesThrown = 0;
    std::vector<int> coinsOfPattern;
    int coinsThrown = 0;
};

} // namespace Game
