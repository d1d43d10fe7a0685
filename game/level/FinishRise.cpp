/*
 * Once begun, raises its object each frame until StopHeight, from the depth set by Place.
 */
#include "game/level/FinishRise.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"

#include <algorithm>

namespace Game {

void FinishRise::Update() {
    if (!rising)
        return;
    Engine::Transform* t = GetTransform();
    Engine::Vector3 p = t->GetPosition();
    if (p.y >= StopHeight)
        return;
    // The cap keeps a long frame from overshooting.
    p.y = std::min(StopHeight, p.y + Speed * Engine::Time::DeltaTime());
    t->SetPosition(p);
}

void FinishRise::Place(float length) {
    Engine::Transform* t = GetTransform();
    Engine::Vector3 p = t->GetPosition();
    // With StopHeight 0 and length 60 it starts at -60, 20 seconds away at speed 3.
    p.y = StopHeight - std::max(0.0f, length);
    t->SetPosition(p);
}

} // namespace Game

FF_TYPE(Game::FinishRise, "Game.FinishRise", Engine::Behaviour) {
    t.Field("Speed", &Game::FinishRise::Speed).Field("StopHeight", &Game::FinishRise::StopHeight);
}
