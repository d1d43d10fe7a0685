/*
 * Moves the game camera in one of two ways each frame. While a descent runs it alone sets the
 * pose; otherwise the wobble moves the camera first and, once isMoveGamePos is set, the glide
 * pulls on the result. Fall and a finished descent both end in that glide.
 */
#include "game/scenery/MainCamera.hpp"

#include "engine/core/time/Time.hpp"
#include "game/scenery/Wobble.hpp"

#include <algorithm>

namespace Game {

void MainCamera::Start() {
    startPoint = GetTransform()->GetPosition();
}

void MainCamera::Update() {
    Engine::Transform& t = *GetTransform();
    if (descentTime > 0) {
        StepDescent(t);
        return;
    }
    Wobble(t, speed, timer, changeMoveTime, target, dir, startPoint);
    if (!isMoveGamePos)
        return;
    Engine::Transform* goal = GamePosition.Get();
    if (!goal)
        return;
    const float dt = Engine::Time::DeltaTime();
    t.SetPosition(LerpClamped(t.GetPosition(), goal->GetPosition(), dt));
    t.SetRotation(glm::slerp(t.GetRotation(), goal->GetRotation(), Engine::Clamp01(dt)));
}

void MainCamera::StepDescent(Engine::Transform& t) {
    const Engine::Transform* goal = GamePosition.Get();
    if (!goal) {
        descentTime = 0;
        return;
    }
    descentDone = std::min(descentTime, descentDone + Engine::Time::DeltaTime());
    const float u = descentDone / descentTime;
    // Smoothstep: a quarter of the way through, 0.0625 * 2.5 gives about 0.16, so the motion
    // starts and stops gently.
    const float s = u * u * (3 - 2 * u);
    t.SetPosition(LerpClamped(descentFrom, PlayPosition(), s));
    t.SetRotation(glm::slerp(descentFromRotation, goal->GetRotation(), s));
    if (descentDone >= descentTime) {
        descentTime = 0;
        // The descent ended where glide and wobble balance, so the handover makes no jump.
        isMoveGamePos = true;
    }
}

void MainCamera::Descend(float seconds) {
    if (!GamePosition.Get())
        return;
    const Engine::Transform& t = *GetTransform();
    descentFrom = t.GetPosition();
    descentFromRotation = t.GetRotation();
    descentDone = 0;
    // Kept above zero because StepDescent divides by it and 0 means no descent is running.
    descentTime = std::max(seconds, 1e-3f);
}

Engine::Vector3 MainCamera::PlayPosition() const {
    const Engine::Transform* goal = GamePosition.Get();
    if (!goal)
        return GetTransform()->GetPosition();
    // Solves goal - p + speed * (start - p) = 0. With start at 13, goal at 0 and speed 0.3, it
    // gives 3.9 / 1.3 = 3.
    return (goal->GetPosition() + speed * startPoint) / (1 + speed);
}

void MainCamera::Fall(float second) {
    StartCoroutine(FallRoutine(second));
}

Engine::Routine MainCamera::FallRoutine(float second) {
    Engine::Ref<MainCamera> self(this);
    co_await Engine::WaitForSeconds{second};
    if (MainCamera* cam = self.Get())
        cam->isMoveGamePos = true;
}

} // namespace Game

FF_TYPE(Game::MainCamera, "Game.MainCamera", Engine::Behaviour) {
    t.Field("GamePosition", &Game::MainCamera::GamePosition);
}
