#include "game/scenery/AirPlaneFlying.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Game {

void AirPlaneFlying::Start() {
    rigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
}

void AirPlaneFlying::FixedUpdate() {
    if (Engine::Rigidbody* rb = rigidbody.Get()) {
        rb->AddTorque(Engine::Vector3(0, 1, 0) * maxForceRotation, Engine::ForceMode::Force);
        rb->AddForce(Engine::Vector3(0, -1, 0) * maxForceGravity, Engine::ForceMode::Force);
    }
    Engine::Transform& t = *GetTransform();
    const Engine::Vector3 p = t.GetPosition();
    if (p.y <= -5 && glm::length(p) > 1e-6f)
        t.Translate(glm::normalize(-p) * Engine::Time::DeltaTime(), true);
}

void AirPlaneFlying::Crash() {
    if (Engine::GameObject* stern = Stern.Get()) {
        stern->GetTransform()->SetParent(nullptr);
        auto* body = stern->AddComponent<Engine::Rigidbody>();
        body->Mass = 100;
        body->AddForce(Engine::Vector3(1, 0, 0) * 100.0f, Engine::ForceMode::Impulse);
    }
    if (Engine::GameObject* girl = Girl.Get())
        girl->SetActive(true);
}

} // namespace Game

FF_TYPE(Game::AirPlaneFlying, "Game.AirPlaneFlying", Engine::Behaviour) {
    t.Field("Stern", &Game::AirPlaneFlying::Stern).Field("Girl", &Game::AirPlaneFlying::Girl);
}
