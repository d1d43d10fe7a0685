#include "game/ObstacleManager.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Time.hpp"
#include "game/AirPlaneFlying.hpp"
#include "game/Obstacle.hpp"
#include "game/WayLine.hpp"
#include "template/common/pool/PoolManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/kestrin/core/KestrinException.hpp"

#include <algorithm>

namespace Game {

Engine::Ref<ObstacleManager> ObstacleManager::Instance;

void ObstacleManager::Awake() {
    Instance = Engine::Ref<ObstacleManager>(this);
}

void ObstacleManager::Update() {
    if (isSpawn) {
        timerSpawn += Engine::Time::DeltaTime();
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
        WorldGameZone = Engine::RectTransform::Rect{at.x - w / 2, at.y - h / 2, w, h};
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
        Pool()->GetFromPool(item, spawn->GetPosition(), Engine::Quaternion(1, 0, 0, 0));
    if (!clone)
        return;
    // At the top of this scene's hierarchy, as a clone made here would be: a
    // clone of the global pool would otherwise stand in the global scene (and
    // outlive this one). Its local pose, the world pose of a root, stays as is.
    Engine::Transform* t = clone->GetTransform();
    t->SetParent(GetTransform(), false);
    t->SetParent(nullptr, false);
    // Added at the first throw of a clone; later throws set it up anew (its Start runs again).
    if (!clone->GetComponent<Obstacle>())
        clone->AddComponent<Obstacle>();
}

Quorvane::Template::Common::Pool::IPoolManager* ObstacleManager::Pool() {
    namespace Pool = Quorvane::Template::Common::Pool;
    namespace Kestrin = Quorvane::Template::Kestrin::Core;
    if (pool && poolComponent)
        return pool;
    pool = nullptr;
    Engine::Component* component = nullptr;
    try {
        pool = Kestrin::GlobalContext::Instance().GetBean<Pool::IPoolManager>();
        component = pool ? dynamic_cast<Engine::Component*>(pool) : nullptr;
    } catch (const Kestrin::KestrinException&) {
        pool = nullptr; // no global context, or no pool in it
    }
    if (!pool || !component) {
        auto* own = GetGameObject()->GetComponent<Pool::PoolManager>();
        if (!own)
            own = GetGameObject()->AddComponent<Pool::PoolManager>();
        pool = own;
        component = own;
    }
    poolComponent = Engine::Ref<Engine::Component>(component);
    ReadyPools(*pool);
    return pool;
}

void ObstacleManager::ReadyPools(Quorvane::Template::Common::Pool::IPoolManager& into) {
    // A template listed twice is thrown twice as often: its pool gets twice as many.
    for (size_t i = 0; i < AllItem.size(); ++i) {
        Engine::GameObject* item = AllItem[i].Get();
        if (!item || std::find(AllItem.begin(), AllItem.begin() + static_cast<std::ptrdiff_t>(i),
                               AllItem[i]) != AllItem.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        const auto entries = std::count(AllItem.begin(), AllItem.end(), AllItem[i]);
        into.InitPoolingPrefab(item, ReadyPerEntry * static_cast<int>(entries));
    }
}

void ObstacleManager::TakeBack(Engine::GameObject* thrown) {
    if (!thrown)
        return;
    ObstacleManager* manager = Instance.Get();
    Quorvane::Template::Common::Pool::IPoolManager* from =
        manager && manager->poolComponent ? manager->pool : nullptr;
    if (from && from->PrefabOf(thrown)) {
        from->ReturnToPool(thrown);
        return;
    }
    Engine::Destroy(thrown);
}

void ObstacleManager::DelayStartGame(float sec) {
    StartCoroutine(DelayStartGameRoutine(sec));
}

Engine::Routine ObstacleManager::DelayStartGameRoutine(float sec) {
    Engine::Ref<ObstacleManager> self(this);
    // The pools are found and filled at the level's start, not in the middle of play.
    Pool();
    co_await Engine::WaitForSeconds{sec};
    if (ObstacleManager* m = self.Get())
        m->StartGame();
}

void ObstacleManager::StartGame() {
    if (AirPlaneFlying* plane = airPlane.Get())
        plane->Crash();
    isSpawn = true;
    // Started without the delay: the pools are found and filled now, a second ahead of the first throw.
    Pool();
}

} // namespace Game

FF_TYPE(Game::ObstacleManager, "Game.ObstacleManager", Engine::Behaviour)
    .Field("SpawnPoint", &Game::ObstacleManager::SpawnPoint)
    .Field("Top", &Game::ObstacleManager::Top)
    .Field("Bottom", &Game::ObstacleManager::Bottom)
    .Field("airPlane", &Game::ObstacleManager::airPlane)
    .Field("AllItem", &Game::ObstacleManager::AllItem)
    .Field("GameZone", &Game::ObstacleManager::GameZone) FF_END
