/*
 * Two behaviours that keep body parts moving through physics: one pushes its part up with varying
 * strength, the other pulls steadily down while twisting it. Each looks up its Rigidbody once in
 * Start, and without one its Update does nothing.
 */
#include "game/player/RagdollBone.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Random.hpp"

namespace Game {

void RagdollBone::Start() {
    rigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
}

void RagdollBone::Update() {
    if (Engine::Rigidbody* rb = rigidbody.Get())
        rb->AddForce(Engine::Vector3(0, 1, 0) * Engine::Random::Range(0.0f, maxWindForce),
                     Engine::ForceMode::Force);
}

void BodyRotation::Start() {
    rigidbody = Engine::Ref<Engine::Rigidbody>(GetComponent<Engine::Rigidbody>());
}

void BodyRotation::Update() {
    Engine::Rigidbody* rb = rigidbody.Get();
    if (!rb)
        return;
    rb->AddForce(Engine::Vector3(0, -1, 0) * maxForceRotation, Engine::ForceMode::Force);
    // Axis and strength are drawn anew each frame, so the twist favours no direction.
    rb->AddTorque(Engine::Random::OnUnitSphere() * Engine::Random::Range(0.0f, maxForceRotation),
                  Engine::ForceMode::Force);
}

} // namespace Game

FF_TYPE(Game::RagdollBone, "Game.RagdollBone", Engine::Behaviour) {}

FF_TYPE(Game::BodyRotation, "Game.BodyRotation", Engine::Behaviour) {}
