#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Engine {
class Rigidbody;
class Transform;
} // namespace Engine

namespace Game {

// The airplane of the game: spins and sinks under physics, drifts back
// towards the middle once it has sunk low, and at its crash sheds its tail
// and lets her go.
class AirPlaneFlying : public Engine::Behaviour {
    FF_OBJECT(AirPlaneFlying)
public:
    Engine::Ref<Engine::GameObject> Stern;
    Engine::Ref<Engine::GameObject> Girl;
    // The shed tail is scenery, not an obstacle: it touches nothing, is flung
    // sideways hard enough to be out of the play area before it has fallen to
    // her height, and is gone after this many seconds of game time.
    float WreckSpeed = 7;
    float WreckLifetime = 4;

    // Takes the place of the menu's airplane in the sky (its pose), so that
    // the airplane the player saw is the one that crashes.
    void TakeOver(const Engine::Transform& from);
    // Once only; a second call changes nothing.
    void Crash();
    bool IsCrashed() const { return crashed; }

    static constexpr float maxForceRotation = 1500;
    static constexpr float maxForceGravity = 100;

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    Engine::Ref<Engine::Rigidbody> rigidbody;
    bool crashed = false;
};

} // namespace Game
