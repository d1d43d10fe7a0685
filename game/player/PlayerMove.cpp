#include "game/player/PlayerMove.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "game/level/GameManager.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/TouchController.hpp"
#include "game/scenery/Wobble.hpp"

#include <algorithm>

namespace Game {

void PlayerMove::Start() {
    // A scene loaded after a paused one starts running.
    Engine::Time::SetTimeScale(1);
}

// Across the plane in the physics step rather than the frame: the step that
// follows the finger's move already pulls her, so she answers in the frame of
// the move. Her height is the frame's (below), which the opening lifts.
void PlayerMove::FixedUpdate() {
    if (const PlayArea* area = playArea.Get()) {
        const Engine::RectTransform::Rect zone = area->World();
        xMax = zone.x + zone.width;
        xMin = zone.x;
        zMax = zone.y + zone.height;
        zMin = zone.y;
    }
    TouchController* t = touch.Get();
    if (t)
        t->Sample();
    const Engine::Vector2 d = t ? t->DirectionMove : Engine::Vector2(0);
    const Engine::Vector3 move(d.x, 0, d.y);
    const float dt = Engine::Time::DeltaTime();
    Engine::GameObject* point = ControlPoint.Get();
    if (!point)
        return;
    Engine::Transform* ct = point->GetTransform();
    const Engine::Vector3 c = ct->GetPosition();
    const Engine::Vector3 moved = LerpClamped(c, c + move, dt * MoveSpeed);
    // Steering never takes the point out of the area; an area that moved away
    // from it (the camera still on its way into play) does not drag her
    // along: she stays where she is until steered back in.
    const float x0 = std::min(xMin, c.x), x1 = std::max(std::max(xMin, xMax), c.x);
    const float z0 = std::min(zMin, c.z), z1 = std::max(std::max(zMin, zMax), c.z);
    ct->SetPosition(Engine::Vector3(std::clamp(moved.x, x0, x1), c.y, std::clamp(moved.z, z0, z1)));
}

void PlayerMove::Update() {
    const float dt = Engine::Time::DeltaTime();
    Engine::Transform* own = GetTransform();
    if (isPush) {
        const Engine::Vector3 p = own->GetPosition();
        own->SetPosition(LerpClamped(p, p + Engine::Vector3(0, 1, 0), dt * PushSpeed));
    }
    if (Engine::GameObject* point = ControlPoint.Get()) {
        Engine::Transform* ct = point->GetTransform();
        const Engine::Vector3 c = ct->GetPosition();
        ct->SetPosition(Engine::Vector3(c.x, own->GetPosition().y, c.z));
    }
}

void PlayerMove::PushUp(Engine::GameObject* obstacle, Engine::GameObject* body) {
    if (IsProtected())
        return;
    if (obstacle && body)
        obstacle->GetTransform()->SetParent(body->GetTransform());
    if (isPush)
        return;
    isPush = true;
    hitOwn = GetTransform()->GetPosition();
    if (Engine::GameObject* point = ControlPoint.Get())
        hitPoint = point->GetTransform()->GetPosition();
    loose = StartCoroutine(LooseAfter(1));
}

bool PlayerMove::IsProtected() const {
    return protectedUntil >= 0 && Engine::Time::GameTime() < protectedUntil;
}

bool PlayerMove::Revive(float protectSeconds) {
    if (!isPush)
        return false;
    isPush = false;
    StopCoroutine(loose);
    Engine::Transform* own = GetTransform();
    own->SetPosition(hitOwn);
    Engine::GameObject* point = ControlPoint.Get();
    if (point)
        point->GetTransform()->SetPosition(hitPoint);
    // The body comes down with the point it hangs from (its parts are this
    // object's children), at rest, without the swing a jump of the point
    // would give it. What stuck to her at the hit goes.
    const Engine::Transform::ChildList children = own->Children();
    for (Engine::Transform* child : children) {
        Engine::GameObject* part = child->GetGameObject();
        if (part == point)
            continue;
        for (Engine::Rigidbody* body : part->GetComponentsInChildren<Engine::Rigidbody>(true)) {
            body->SetVelocity(Engine::Vector3(0));
            body->SetAngularVelocity(Engine::Vector3(0));
        }
        const Engine::Transform::ChildList stuckList = child->Children();
        for (Engine::Transform* stuck : stuckList)
            if (stuck->GetGameObject()->GetComponent<Obstacle>())
                Engine::Destroy(stuck->GetGameObject());
    }
    protectedUntil = Engine::Time::GameTime() + protectSeconds;
    StartCoroutine(Blink(protectSeconds));
    return true;
}

Engine::Routine PlayerMove::Blink(float seconds) {
    const double until = Engine::Time::GameTime() + seconds;
    bool shown = true;
    while (Engine::Time::GameTime() < until) {
        co_await Engine::WaitForSeconds{0.1f};
        shown = !shown;
        ShowBody(shown);
    }
    ShowBody(true);
}

void PlayerMove::ShowBody(bool shown) {
    Engine::GameObject* point = ControlPoint.Get();
    for (Engine::Transform* child : GetTransform()->Children())
        if (child->GetGameObject() != point)
            for (Engine::MeshRenderer* r :
                 child->GetGameObject()->GetComponentsInChildren<Engine::MeshRenderer>())
                r->SetEnabled(shown);
}

Engine::Routine PlayerMove::LooseAfter(float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    if (GameManager* level = levelFlow.Get())
        level->Lose();
}

} // namespace Game

FF_TYPE(Game::PlayerMove, "Game.PlayerMove", Engine::Behaviour) {
    t.Field("touch", &Game::PlayerMove::touch)
        .Field("ControlPoint", &Game::PlayerMove::ControlPoint)
        .Field("playArea", &Game::PlayerMove::playArea)
        .Field("levelFlow", &Game::PlayerMove::levelFlow)
        .Field("MoveSpeed", &Game::PlayerMove::MoveSpeed)
        .Field("PushSpeed", &Game::PlayerMove::PushSpeed);
}
