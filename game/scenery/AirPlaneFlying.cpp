/*
 * Drives the airplane through forces in each physics step, with a small direct move added once it
 * is low. TakeOver sets its pose, and Crash detaches the tail as a body of its own and activates
 * the girl. The tail and the girl are optional: a missing one skips only its own part.
 */
#include "game/scenery/AirPlaneFlying.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/physics/Collider.hpp"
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
    // The step points at the world origin and covers one unit per second: from (0, -10, 0), 0.02
    // seconds bring it to y -9.98.
    if (p.y <= -5 && glm::length(p) > 1e-6f)
        t.Translate(glm::normalize(-p) * Engine::Time::DeltaTime(), true);
}

void AirPlaneFlying::TakeOver(const Engine::Transform& from) {
    GetTransform()->SetPositionAndRotation(from.GetPosition(), from.GetRotation());
}

void AirPlaneFlying::Crash() {
    if (crashed)
        return;
    crashed = true;
    if (Engine::GameObject* stern = Stern.Get()) {
        // Detached first, so the tail no longer follows the airplane's transform.
        stern->GetTransform()->SetParent(nullptr);
        for (Engine::Collider* c : stern->GetComponentsInChildren<Engine::Collider>(true))
            c->SetEnabled(false);
        auto* body = stern->AddComponent<Engine::Rigidbody>();
        body->Mass = 100;
        // An impulse divided by mass gives the change in speed, so the mass cancels out: at
        // WreckSpeed 7 the impulse is 700 along x, and 700 / 100 adds 7 units per second, with 2.1
        // upwards.
        body->AddForce(Engine::Vector3(1, 0.3f, 0) * (body->Mass * WreckSpeed), Engine::ForceMode::Impulse);
        body->AddTorque(Engine::Vector3(0.4f, 0, 1) * (body->Mass * 3), Engine::ForceMode::Impulse);
        Engine::Destroy(stern, WreckLifetime);
    }
    if (Engine::GameObject* girl = Girl.Get())
        girl->SetActive(true);
}

} // namespace Game

FF_TYPE(Game::AirPlaneFlying, "Game.AirPlaneFlying", Engine::Behaviour) {
    t.Field("Stern", &Game::AirPlaneFlying::Stern)
        .Field("Girl", &Game::AirPlaneFlying::Girl)
        .Field("WreckSpeed", &Game::AirPlaneFlying::WreckSpeed)
        .Field("WreckLifetime", &Game::AirPlaneFlying::WreckLifetime);
}
