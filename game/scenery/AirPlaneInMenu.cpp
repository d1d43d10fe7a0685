/*
 * Moves the menu's airplane, which wobbles until Crash switches Update to a straight flight along
 * its own right axis. Crash leaves it time to fly off before it is removed, while HandOver asks
 * for its removal without a delay; both take ManInMenu and SpringPoint along. Start saves the
 * position that the wobble is given.
 */
#include "game/scenery/AirPlaneInMenu.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "game/scenery/Wobble.hpp"

namespace Game {

void AirPlaneInMenu::Start() {
    rigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
    if (Engine::Rigidbody* rb = rigidbody.Get())
        rb->AddTorque(GetTransform()->Right() * maxForceRotation, Engine::ForceMode::Force);
    startPoint = GetTransform()->GetPosition();
}

void AirPlaneInMenu::Update() {
    Engine::Transform& t = *GetTransform();
    const float dt = Engine::Time::DeltaTime();
    t.Rotate(Engine::Vector3(dt, 0, 0), false);
    if (isCrash) {
        // In game time, so that a paused opening stands still. The spring point
        // goes along while she still hangs from it.
        const Engine::Vector3 step = t.Right() * (FlyOffSpeed * dt);
        t.Translate(step, true);
        if (Engine::Transform* spring = SpringPoint.Get())
            spring->Translate(step, true);
        return;
    }
    Wobble(t, speed, timer, changeMoveTime, target, dir, startPoint);
}

// The flag makes a repeated call harmless to the timing: the removals are scheduled once, by the
// first call.
void AirPlaneInMenu::Crash() {
    if (isCrash)
        return;
    isCrash = true;
    // The same delay is used for all three objects, and until it ends Update keeps flying the
    // airplane off: a GoneAfter of 2 at a FlyOffSpeed of 10 would cover 20 units.
    Engine::Destroy(GetGameObject(), GoneAfter);
    if (Engine::GameObject* man = ManInMenu.Get())
        Engine::Destroy(man, GoneAfter);
    if (Engine::Transform* spring = SpringPoint.Get())
        Engine::Destroy(spring->GetGameObject(), GoneAfter);
}

// Needs no earlier Crash and does not look at isCrash.
void AirPlaneInMenu::HandOver() {
    Engine::Destroy(GetGameObject());
    if (Engine::GameObject* man = ManInMenu.Get())
        Engine::Destroy(man);
    if (Engine::Transform* spring = SpringPoint.Get())
        Engine::Destroy(spring->GetGameObject());
}

} // namespace Game

FF_TYPE(Game::AirPlaneInMenu, "Game.AirPlaneInMenu", Engine::Behaviour) {
    t.Field("SpringPoint", &Game::AirPlaneInMenu::SpringPoint)
        .Field("ManInMenu", &Game::AirPlaneInMenu::ManInMenu)
        .Field("FlyOffSpeed", &Game::AirPlaneInMenu::FlyOffSpeed)
        .Field("GoneAfter", &Game::AirPlaneInMenu::GoneAfter);
}
