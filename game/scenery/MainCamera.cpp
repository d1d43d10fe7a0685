#include "game/scenery/MainCamera.hpp"

#include "engine/core/time/Time.hpp"
#include "game/scenery/Wobble.hpp"

namespace Game {

void MainCamera::Start() {
    startPoint = GetTransform()->GetPosition();
}

void MainCamera::Update() {
    Engine::Transform& t = *GetTransform();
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
