#include "game/player/TouchController.hpp"

#include "engine/input/Input.hpp"

namespace Game {

void TouchController::Update() {
    Sample();
}

void TouchController::Sample() {
    if (!isMoveblePlayer)
        return;
    const Engine::Vector2 at = Engine::Input::MousePosition();
    if (Engine::Input::GetMouseButtonDown(0)) {
        // From where the finger came down, not where it is by now: a first move
        // reported with the press would otherwise count for nothing.
        mousePointStart = Engine::Input::MousePressPosition(0);
        mousePointEnd = at;
    }
    if (Engine::Input::GetMouseButton(0)) {
        isDrag = true;
        mousePointEnd = at;
        const Engine::Vector2 d = mousePointEnd - mousePointStart;
        const float len = glm::length(d);
        // The speed is the same however far the finger has gone: only the direction counts.
        DirectionMove = len > 1e-6f ? d / len : Engine::Vector2(0);
        return;
    }
    isDrag = false;
    DirectionMove = Engine::Vector2(0);
}

} // namespace Game

FF_TYPE(Game::TouchController, "Game.TouchController", Engine::Behaviour) {
    t.Field("camera", &Game::TouchController::camera)
        .Field("isMoveblePlayer", &Game::TouchController::isMoveblePlayer);
}
