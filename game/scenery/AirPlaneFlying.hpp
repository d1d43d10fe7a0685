#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Engine {
class Rigidbody;
}

namespace Game {

// The airplane of the game: spins and sinks under physics, drifts back
// towards the middle once it has sunk low, and sheds its tail when throwing
// starts.
class AirPlaneFlying : public Engine::Behaviour {
    FF_OBJECT(AirPlaneFlying)
public:
    Engine::Ref<Engine::GameObject> Stern;
    Engine::Ref<Engine::GameObject> Girl;

    void Crash();

    static constexpr float maxForceRotation = 1500;
    static constexpr float maxForceGravity = 100;

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    Engine::Ref<Engine::Rigidbody> rigidbody;
};

} // namespace Game
