/*
 * Steers a control point over the x/z plane from the touch direction and, after an impact, lifts
 * the character. Update first refreshes the limits from ObstacleManager, then applies the lift,
 * then places the control point at the character's new height. PushUp switches the lift on and
 * starts the coroutine that opens the losing screen.
 */
#include "game/PlayerMove.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "game/ObstacleManager.hpp"
#include "game/TouchController.hpp"
#include "game/Wobble.hpp"
#include "template/kestrin/core/SceneContext.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include <algorithm>

namespace Game {

void PlayerMove::Start() {
    // A scene loaded after a paused one starts running.
    Engine::Time::SetTimeScale(1);
}

void PlayerMove::Update() {
    // The zone's x and y extents become the x and z limits. With no obstacle service the last
    // limits stay in force, at first the defaults from the class.
    if (ObstacleManager* obstacles = ObstacleManager::Instance.Get()) {
        const Engine::RectTransform::Rect& zone = obstacles->WorldGameZone;
        xMax = zone.x + zone.width;
        xMin = zone.x;
        zMax = zone.y + zone.height;
        zMin = zone.y;
    }
    const TouchController* t = touch.Get();
    const Engine::Vector2 d = t ? t->DirectionMove : Engine::Vector2(0);
    const Engine::Vector3 move(d.x, 0, d.y);
    const float dt = Engine::Time::DeltaTime();
    Engine::Transform* own = GetTransform();
    if (isPush) {
        const Engine::Vector3 p = own->GetPosition();
        // The target is one unit up and the factor is dt * 15, so a frame of 1/60 s rises 0.25
        // units. The clamped factor caps one frame's rise at a single unit.
        own->SetPosition(LerpClamped(p, p + Engine::Vector3(0, 1, 0), dt * PushSpeed));
    }
    Engine::GameObject* point = ControlPoint.Get();
    if (!point)
        return;
    Engine::Transform* ct = point->GetTransform();
    const Engine::Vector3 c = ct->GetPosition();
    const Engine::Vector3 moved = LerpClamped(c, c + move, dt * MoveSpeed);
    // std::clamp is undefined when its upper bound is below the lower one, so std::max collapses
    // an inverted range to its minimum. The height is read after the lift above, which keeps the
    // point level with the character in the same frame.
    ct->SetPosition(Engine::Vector3(std::clamp(moved.x, xMin, std::max(xMin, xMax)), own->GetPosition().y,
                                    std::clamp(moved.z, zMin, std::max(zMin, zMax))));
}

void PlayerMove::PushUp(Engine::GameObject* obstacle, Engine::GameObject* body) {
    isPush = true;
    // As a child of the body, the obstacle travels with it. If either is null only the attachment
    // is skipped; the lift and the countdown still run.
    if (obstacle && body)
        obstacle->GetTransform()->SetParent(body->GetTransform());
    StartCoroutine(LooseAfter(1));
}

Engine::Routine PlayerMove::LooseAfter(float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    using Quorvane::Template::Kestrin::Core::SceneContext;
    using Quorvane::Template::Local::GameResult::IGameResultView;
    // The view is looked up after the wait, so the one registered at that moment is used.
    if (IGameResultView* result = SceneContext::Instance().GetBean<IGameResultView>())
        result->OpenForLoose();
}

} // namespace Game

FF_TYPE(Game::PlayerMove, "Game.PlayerMove", Engine::Behaviour) {
    t.Field("touch", &Game::PlayerMove::touch).Field("ControlPoint", &Game::PlayerMove::ControlPoint);
}
