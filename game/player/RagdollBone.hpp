#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Game {

// The air stream of the fall: pushes its bone upwards with a random force
// every frame, so loose limbs flutter above the body.
class RagdollBone : public Engine::Behaviour {
    FF_OBJECT(RagdollBone)
public:
    static constexpr float maxWindForce = 10;

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Ref<Engine::Rigidbody> rigidbody;
};

// Pulls its body part down and spins it at random, so the falling body tumbles.
class BodyRotation : public Engine::Behaviour {
    FF_OBJECT(BodyRotation)
public:
    static constexpr float maxForceRotation = 15;

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Ref<Engine::Rigidbody> rigidbody;
};

} // namespace Game
