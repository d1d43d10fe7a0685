#include "game/obstacles/Obstacle.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/WayLine.hpp"

#include <cmath>

namespace Game {

void Obstacle::Launch(WayLine* line, float top, Engine::GameObject* watched) {
    bottom = Engine::Ref<WayLine>(line);
    topHeight = top;
    character = Engine::Ref<Engine::GameObject>(watched);
    launched = true;
}

void Obstacle::Start() {
    Engine::GameObject* go = GetGameObject();
    auto* mesh = go->GetComponent<Engine::MeshCollider>();
    if (!mesh)
        mesh = go->AddComponent<Engine::MeshCollider>();
    mesh->Convex = true;
    coll = Engine::Ref<Engine::MeshCollider>(mesh);

    if (go->GetLayer() != Layers::Coin())
        go->SetLayer(Layers::Obstacle());

    // A second body on one object would be two simulations fighting; a template
    // that already carries one has it set up instead.
    auto* body = go->GetComponent<Engine::Rigidbody>();
    if (!body)
        body = go->AddComponent<Engine::Rigidbody>();
    body->UseGravity = false;
    body->Mass = Mass;
    body->Drag = Drag;
    body->AngularDrag = AngularDrag;
    rigidbody = Engine::Ref<Engine::Rigidbody>(body);

    // The bottom point is drawn at the first frame, as the spin is: the order
    // of draws from the shared random source stays that of every earlier build.
    const WayLine* line = bottom.Get();
    target = line ? line->GetRandomPoint() : GetTransform()->GetPosition();
    targetDrawn = true;
    if (!launched)
        topHeight = target.y;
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
    const Engine::Vector3 step = dir;
    if (glm::length(dir) < 1)
        EndOfWay();
    const float len = glm::length(step);
    const Engine::Vector3 n = len > 1e-5f ? step / len : Engine::Vector3(0);
    t->SetPosition(position + n * Engine::Clamp01(Engine::Time::DeltaTime() * Speed));
}

void Obstacle::EndOfWay() {
    switch (currentState) {
    case WayState::Eject:
        currentState = WayState::Line;
        break;
    case WayState::Line:
        if (!RisesAgain) {
            Engine::Destroy(GetGameObject());
            break;
        }
        target = Engine::Vector3(target.x, topHeight, target.z);
        currentState = WayState::Finish;
        break;
    case WayState::Finish:
        Engine::Destroy(GetGameObject());
        break;
    }
}

bool Obstacle::CharacterHeight(float& y) const {
    const Engine::GameObject* girl = character.Get();
    if (!girl || !girl->IsActiveInHierarchy())
        return false;
    y = girl->GetTransform()->GetPosition().y;
    return true;
}

bool Obstacle::NextCrossing(float y, Crossing& out) const {
    // Before its first frame its path is not known yet.
    if (!targetDrawn)
        return false;
    const Engine::Vector3 p = GetTransform()->GetPosition();
    const Engine::Vector3 to = target - p;
    const float len = glm::length(to);
    if (len < 1e-3f || Speed <= 0)
        return false;
    const Engine::Vector3 d = to / len;
    if (std::abs(d.y) > 0.05f) {
        const float along = (y - p.y) / d.y;
        // On the current stretch (a little past its end counts: the turn is
        // made within a unit of the target).
        if (along > 0 && along <= len + 1) {
            out.at = p + d * along;
            out.seconds = along / Speed;
            out.thisLeg = true;
            return true;
        }
    }
    // Still going down past that height: it comes back straight up over its bottom point.
    if (currentState == WayState::Eject && d.y < 0 && RisesAgain && topHeight > y && target.y < y) {
        out.at = Engine::Vector3(target.x, y, target.z);
        out.seconds = (len + (y - target.y)) / Speed;
        out.thisLeg = false;
        return true;
    }
    return false;
}

} // namespace Game

FF_TYPE(Game::Obstacle, "Game.Obstacle", Engine::Behaviour) {
    t.Field("Speed", &Game::Obstacle::Speed)
        .Field("Mass", &Game::Obstacle::Mass)
        .Field("Drag", &Game::Obstacle::Drag)
        .Field("AngularDrag", &Game::Obstacle::AngularDrag)
        .Field("RisesAgain", &Game::Obstacle::RisesAgain);
}
