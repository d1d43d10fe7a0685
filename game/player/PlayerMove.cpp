#include "game/player/PlayerMove.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "game/level/GameManager.hpp"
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
    isPush = true;
    if (obstacle && body)
        obstacle->GetTransform()->SetParent(body->GetTransform());
    StartCoroutine(LooseAfter(1));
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
