/*
 * Sorts what the character's trigger touches by layer and answers it. A coin raises the level's
 * count, gives its feedback and is destroyed; an obstacle gives its feedback and is passed to
 * PlayerMove, which carries on to the loss. Each injected manager is checked before use, so a
 * missing one drops its own effect and nothing else.
 */
#include "game/Player.hpp"

#include "game/GameManager.hpp"
#include "game/PlayerMove.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"

namespace Game {

void Player::OnTriggerEnter(Engine::Collider& other) {
    Engine::GameObject* go = other.GetGameObject();
    if (go->GetLayer() == Engine::Physics::CoinLayer) {
        // Without a level manager the coin is still consumed, just not counted.
        if (GameManager* level = GameManager::instance.Get())
            ++level->Coin;
        if (soundManager)
            soundManager->Play("Coin", 0);
        if (hapticsManager)
            hapticsManager->Play(Quorvane::Template::Global::Haptics::HapticType::Tick);
        Engine::Destroy(go);
    }
    if (go->GetLayer() == Engine::Physics::ObstacleLayer) {
        if (soundManager)
            soundManager->Play("Inpact", 0);
        if (hapticsManager)
            hapticsManager->Play(Quorvane::Template::Global::Haptics::HapticType::Impact);
        // The object carrying this component is passed as the body, so the obstacle gets attached
        // to it and not to the object that PlayerMove sits on.
        if (PlayerMove* move = moveController.Get())
            move->PushUp(go, GetGameObject());
    }
}

} // namespace Game

FF_TYPE(Game::Player, "Game.Player", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Kestrin::Core::IBean,
                 Quorvane::Template::Global::TimeScale::ITimeScaleChanger>()
        .Field("moveController", &Game::Player::moveController)
        .Inject("timeManager", &Game::Player::timeManager)
        .Inject("soundManager", &Game::Player::soundManager)
        .Inject("hapticsManager", &Game::Player::hapticsManager);
}
