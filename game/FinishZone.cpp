/*
 * Ends the level as a win when something on the player layer first enters this trigger, opening
 * the result view found through the scene context.
 */
#include "game/FinishZone.hpp"

#include "template/kestrin/core/SceneContext.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"

namespace Game {

void FinishZone::OnTriggerEnter(Engine::Collider& other) {
    if (reached || other.GetGameObject()->GetLayer() != Engine::Physics::PlayerLayer)
        return;
    // Latched before the view is looked up, so another player-layer contact returns above.
    reached = true;
    using Quorvane::Template::Kestrin::Core::SceneContext;
    using Quorvane::Template::Local::GameResult::IGameResultView;
    if (IGameResultView* result = SceneContext::Instance().GetBean<IGameResultView>())
        result->OpenForWin();
}

} // namespace Game

FF_TYPE(Game::FinishZone, "Game.FinishZone", Engine::Behaviour) {}
