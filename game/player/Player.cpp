/*
 * Turns trigger contacts into game effects by the layer of the object touched: a coin is counted,
 * gives feedback and is destroyed, while an obstacle gives feedback and is then handed to
 * PlayerMove, which lifts her and times the loss. Scene references and injected services are
 * tested before use, so a missing one drops its own effect and leaves the rest.
 */
#include "game/player/Player.hpp"

#include "game/feedback/GameEvents.hpp"
#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"
#include "game/player/PlayerMove.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"

namespace Game {

void Player::OnTriggerEnter(Engine::Collider& other) {
    Engine::GameObject* go = other.GetGameObject();
    if (go->GetLayer() == Layers::Coin()) {
        if (GameManager* level = levelFlow.Get())
            ++level->Coin;
        if (hapticsManager)
            hapticsManager->Play(Quorvane::Template::Global::Haptics::HapticType::Tick);
        // The feedback plays the coin's sound, in the pitch of the series it belongs to.
        if (GameEvents* events = GameEvents::Of(GetGameObject()))
            events->Coin.Raise({go->GetTransform()->GetPosition()});
        else if (soundManager)
            soundManager->Play("Coin", 0);
        // Comes last because the event above still reads the coin's position.
        Engine::Destroy(go);
    }
    // Protection is tested before any feedback, so an ignored obstacle makes no sound or vibration
    // either.
    if (go->GetLayer() == Layers::Obstacle()) {
        // Just put back by a continue: what flies through her now is let pass.
        if (const PlayerMove* move = moveController.Get(); move && move->IsProtected())
            return;
        if (soundManager)
            soundManager->Play("Inpact", 0);
        if (hapticsManager)
            hapticsManager->Play(Quorvane::Template::Global::Haptics::HapticType::Impact);
        if (GameEvents* events = GameEvents::Of(GetGameObject()))
            events->Hit.Raise({go, go->GetTransform()->GetPosition()});
        // PushUp parents the obstacle to this body, but starts the lift and the loss timer only if
        // she is not already rising.
        if (PlayerMove* move = moveController.Get())
            move->PushUp(go, GetGameObject());
    }
}

} // namespace Game

FF_TYPE(Game::Player, "Game.Player", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Kestrin::Core::IBean,
                 Quorvane::Template::Global::TimeScale::ITimeScaleChanger>()
        .Field("moveController", &Game::Player::moveController)
        .Field("levelFlow", &Game::Player::levelFlow)
        .Inject("timeManager", &Game::Player::timeManager)
        .Inject("soundManager", &Game::Player::soundManager)
        .Inject("hapticsManager", &Game::Player::hapticsManager);
}
