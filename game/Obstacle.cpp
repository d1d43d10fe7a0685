/*
 * Moves a thrown object by setting its position each frame, while its rigidbody, with gravity off,
 * gets random torque in the fixed step. Start prepares the components and picks the target. Update
 * steps towards that target and calls EndOfWay whenever it is less than one unit away, which
 * advances the state and finally destroys the object.
 */
#include "game/Obstacle.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/physics/Physics.hpp"
#include "game/ObstacleManager.hpp"
#include "game/WayLine.hpp"

namespace Game {

void Obstacle::Start() {
    Engine::GameObject* go = GetGameObject();
    auto* mesh = go->GetComponent<Engine::MeshCollider>();
    if (!mesh)
        mesh = go->AddComponent<Engine::MeshCollider>();
    mesh->Convex = true;
    coll = Engine::Ref<Engine::MeshCollider>(mesh);

    // Coins keep their layer, which is how AutoPlay tells them from obstacles.
    if (go->GetLayer() != Engine::Physics::CoinLayer)
        go->SetLayer(Engine::Physics::ObstacleLayer);

    // A second body on one object would be two simulations fighting; a template
    // that already carries one has it configured instead.
    auto* body = go->GetComponent<Engine::Rigidbody>();
    if (!body)
        body = go->AddComponent<Engine::Rigidbody>();
    body->UseGravity = false;
    body->Mass = 2;
    body->Drag = 1;
    body->AngularDrag = 0.5f;
    rigidbody = Engine::Ref<Engine::Rigidbody>(body);

    ObstacleManager* manager = ObstacleManager::Instance.Get();
    WayLine* bottom = manager ? manager->Bottom.Get() : nullptr;
    // Without a manager the target is the object's own position, so it counts as arrived at once
    // and runs through the states to its destruction.
    target = bottom ? bottom->GetRandomPoint() : GetTransform()->GetPosition();
    currentState = WayState::Eject;
}

void Obstacle::FixedUpdate() {
    Engine::Rigidbody* body = rigidbody.Get();
    if (!body)
        return;
    const Engine::Vector3 axis = Engine::Random::OnUnitSphere();
    const int on = Engine::Random::Range(0, 2);
    body->AddTorque(axis * static_cast<float>(on), Engine::ForceMode::Force);
}

void Obstacle::Update() {
    Engine::Transform* t = GetTransform();
    const Engine::Vector3 position = t->GetPosition();
    dir = target - position;
    // Taken before EndOfWay, so a target changed there takes effect in the next frame.
    const Engine::Vector3 step = dir;
    if (glm::length(dir) < 1)
        EndOfWay();
    const float len = glm::length(step);
    const Engine::Vector3 n = len > 1e-5f ? step / len : Engine::Vector3(0);
    // A step is at most one unit, reached at frames of 0.05 s or longer, so it cannot jump past
    // the one-unit arrival radius.
    t->SetPosition(position + n * Engine::Clamp01(Engine::Time::DeltaTime() * speed));
}

void Obstacle::EndOfWay() {
    switch (currentState) {
    case WayState::Eject:
        // The target stays the same, so the next frame arrives again and the Line case turns the
        // object upwards.
        currentState = WayState::Line;
        break;
    case WayState::Line: {
        ObstacleManager* manager = ObstacleManager::Instance.Get();
        const Engine::Transform* top = manager ? manager->Top.Get() : nullptr;
        if (top)
            target = Engine::Vector3(target.x, top->GetPosition().y, target.z);
        currentState = WayState::Finish;
        break;
    }
    case WayState::Finish:
        Engine::Destroy(GetGameObject());
        break;
    }
}

} // namespace Game

FF_TYPE(Game::Obstacle, "Game.Obstacle", Engine::Behaviour) {}
