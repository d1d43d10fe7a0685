/*
 * Throws copies of randomly picked templates from a spawn point at random intervals, and keeps a
 * world-space rectangle of the play area. Throwing stays off until StartGame runs, normally at the
 * end of the delayed coroutine, while the rectangle is measured in Update whether or not throwing
 * has begun. PlayerMove reaches that rectangle through the static Instance, which Awake sets, and
 * takes its steering limits from it.
 */
#include "game/ObstacleManager.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "game/AirPlaneFlying.hpp"
#include "game/Obstacle.hpp"
#include "game/WayLine.hpp"

namespace Game {

Engine::Ref<ObstacleManager> ObstacleManager::Instance;

void ObstacleManager::Awake() {
    Instance = Engine::Ref<ObstacleManager>(this);
}

void ObstacleManager::Update() {
    if (isSpawn) {
        timerSpawn += Engine::Time::DeltaTime();
        // The first throw comes one second after spawning starts, because timeSpawn begins at 1;
        // later gaps are drawn anew from 0.1 to 2 seconds. Resetting the timer to zero drops any
        // overshoot, so a long frame yields one throw, not several.
        if (timeSpawn <= timerSpawn) {
            timeSpawn = Engine::Random::Range(0.1f, 2.0f);
            timerSpawn = 0;
            Throw();
        }
    }

    if (Engine::RectTransform* zone = GameZone.Get()) {
        const Engine::RectTransform::Rect r = zone->GetRect();
        const Engine::Vector3 scale = zone->GetLossyScale();
        const Engine::Vector3 at = zone->GetPosition();
        const float w = r.width * scale.x;
        const float h = r.height * scale.y;
        // The zone's position is taken as its centre, so half the scaled size is subtracted to get
        // the lower left corner. A width of 4 at scale 0.5 centred on x = 1 gives w = 2 and a left
        // edge at 0.
        WorldGameZone = Engine::RectTransform::Rect{at.x - w / 2, at.y - h / 2, w, h};
    }
}

void ObstacleManager::Throw() {
    if (AllItem.empty()) {
        Engine::Log::Error("{0}: there are no object templates to throw", GetGameObject()->GetName());
        return;
    }
    // The index must stay below the list size, so this relies on the integer Range leaving out its
    // upper bound: three templates need 0 to 2.
    const int index = Engine::Random::Range(0, static_cast<int>(AllItem.size()));
    Engine::GameObject* item = AllItem[static_cast<size_t>(index)].Get();
    Engine::Transform* spawn = SpawnPoint.Get();
    if (!item || !spawn)
        return;
    Engine::GameObject* clone =
        Engine::Instantiate(item, spawn->GetPosition(), Engine::Quaternion(1, 0, 0, 0), nullptr);
    if (!clone)
        return;
    clone->GetTransform()->SetParent(nullptr);
    // The behaviour is attached to the clone here, so a template need not carry it.
    clone->AddComponent<Obstacle>();
}

void ObstacleManager::DelayStartGame(float sec) {
    StartCoroutine(DelayStartGameRoutine(sec));
}

Engine::Routine ObstacleManager::DelayStartGameRoutine(float sec) {
    // The object may be destroyed during the wait, so the routine goes back through this reference
    // afterwards instead of using `this`.
    Engine::Ref<ObstacleManager> self(this);
    co_await Engine::WaitForSeconds{sec};
    if (ObstacleManager* m = self.Get())
        m->StartGame();
}

void ObstacleManager::StartGame() {
    if (AirPlaneFlying* plane = airPlane.Get())
        plane->Crash();
    // Nothing in this class clears the flag again, so throwing goes on for as long as the manager
    // is updated.
    isSpawn = true;
}

} // namespace Game

FF_TYPE(Game::ObstacleManager, "Game.ObstacleManager", Engine::Behaviour) {
    t.Field("SpawnPoint", &Game::ObstacleManager::SpawnPoint)
        .Field("Top", &Game::ObstacleManager::Top)
        .Field("Bottom", &Game::ObstacleManager::Bottom)
        .Field("airPlane", &Game::ObstacleManager::airPlane)
        .Field("AllItem", &Game::ObstacleManager::AllItem)
        .Field("GameZone", &Game::ObstacleManager::GameZone);
}
