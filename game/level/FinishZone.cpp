/*
 * Turns the first contact with a collider on the player layer into a single win call; `reached` is
 * set before that call, so later contacts do nothing.
 */
#include "game/level/FinishZone.hpp"

#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"

namespace Game {

void FinishZone::OnTriggerEnter(Engine::Collider& other) {
    if (reached || other.GetGameObject()->GetLayer() != Layers::Player())
        return;
    reached = true;
    if (GameManager* level = levelFlow.Get())
        level->Win();
}

} // namespace Game

FF_TYPE(Game::FinishZone, "Game.FinishZone", Engine::Behaviour) {
    t.Field("levelFlow", &Game::FinishZone::levelFlow);
}
