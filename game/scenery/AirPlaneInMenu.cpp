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
    t.Rotate(Engine::Vector3(Engine::Time::DeltaTime(), 0, 0), false);
    if (isCrash) {
        // Per frame on purpose: the fly-off does not depend on the frame time.
        t.Translate(t.Right(), true);
        if (Engine::Transform* spring = SpringPoint.Get())
            spring->Translate(Engine::Vector3(0, -1, 0), true);
        return;
    }
    Wobble(t, speed, timer, changeMoveTime, target, dir, startPoint);
}

void AirPlaneInMenu::Crash() {
    isCrash = true;
    Engine::Destroy(GetGameObject(), 1.0f);
    if (Engine::GameObject* man = ManInMenu.Get())
        Engine::Destroy(man, 1.0f);
    if (Engine::Transform* spring = SpringPoint.Get())
        Engine::Destroy(spring->GetGameObject(), 1.0f);
}

} // namespace Game

FF_TYPE(Game::AirPlaneInMenu, "Game.AirPlaneInMenu", Engine::Behaviour) {
    t.Field("SpringPoint", &Game::AirPlaneInMenu::SpringPoint)
        .Field("ManInMenu", &Game::AirPlaneInMenu::ManInMenu);
}
