#include "game/obstacles/ObstacleManager.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "game/feedback/GameEvents.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/WayLine.hpp"
#include "game/scenery/AirPlaneFlying.hpp"

#include <cmath>

namespace Game {

void ObstacleManager::Update() {
    if (!isSpawn)
        return;
    timerSpawn += Engine::Time::DeltaTime();
    if (timeSpawn <= timerSpawn) {
        timeSpawn = Engine::Random::Range(0.1f, 2.0f);
        timerSpawn = 0;
        Throw();
    }
}

void ObstacleManager::Throw() {
    if (AllItem.empty()) {
        Engine::Log::Error("{0}: there are no object templates to throw", GetGameObject()->GetName());
        return;
    }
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
    Launch(clone);
}

Obstacle* ObstacleManager::Launch(Engine::GameObject* clone) {
    auto* obstacle = clone->GetComponent<Obstacle>();
    if (!obstacle)
        obstacle = clone->AddComponent<Obstacle>();
    const Engine::Transform* top = Top.Get();
    const float topHeight = top ? top->GetPosition().y : clone->GetTransform()->GetPosition().y;
    obstacle->Launch(Bottom.Get(), topHeight, Character.Get());
    if (GameEvents* events = GameEvents::Of(Character.Get()))
        events->Throw.Raise({obstacle});
    return obstacle;
}

void ObstacleManager::DescentCrossings(float y, std::vector<Engine::Vector2>& out) const {
    const Engine::Transform* spawn = SpawnPoint.Get();
    const WayLine* bottom = Bottom.Get();
    if (!spawn || !bottom)
        return;
    const Engine::Vector3 s = spawn->GetPosition();
    for (const auto& line : bottom->Lines)
        if (const Engine::Transform* b = line.Get()) {
            const Engine::Vector3 e = b->GetPosition();
            if (std::abs(e.y - s.y) < 1e-3f)
                continue;
            const float f = (y - s.y) / (e.y - s.y);
            if (f > 0 && f < 1)
                out.emplace_back(s.x + (e.x - s.x) * f, s.z + (e.z - s.z) * f);
        }
}

void ObstacleManager::DelayStartGame(float sec) {
    StartCoroutine(DelayStartGameRoutine(sec));
}

Engine::Routine ObstacleManager::DelayStartGameRoutine(float sec) {
    Engine::Ref<ObstacleManager> self(this);
    co_await Engine::WaitForSeconds{sec};
    if (ObstacleManager* m = self.Get())
        m->StartGame();
}

void ObstacleManager::Aim(Engine::GameObject* character) {
    Character = Engine::Ref<Engine::GameObject>(character);
    if (AirPlaneFlying* plane = airPlane.Get())
        plane->Girl = Engine::Ref<Engine::GameObject>(character);
}

void ObstacleManager::StartGame() {
    if (AirPlaneFlying* plane = airPlane.Get())
        plane->Crash();
    isSpawn = true;
}

} // namespace Game

FF_TYPE(Game::ObstacleManager, "Game.ObstacleManager", Engine::Behaviour) {
    t.Field("SpawnPoint", &Game::ObstacleManager::SpawnPoint)
        .Field("Top", &Game::ObstacleManager::Top)
        .Field("Bottom", &Game::ObstacleManager::Bottom)
        .Field("airPlane", &Game::ObstacleManager::airPlane)
        .Field("AllItem", &Game::ObstacleManager::AllItem)
        .Field("Character", &Game::ObstacleManager::Character);
}
