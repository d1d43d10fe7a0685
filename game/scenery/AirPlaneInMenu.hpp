#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Engine {
class Rigidbody;
}

namespace Game {

// The airplane of the menu scenery: circles about its own right axis and
// hovers until the level starts, then flies off and is gone a second later,
// with its passenger and the point its spring hangs from.
class AirPlaneInMenu : public Engine::Behaviour {
    FF_OBJECT(AirPlaneInMenu)
public:
    Engine::Ref<Engine::Transform> SpringPoint;
    Engine::Ref<Engine::GameObject> ManInMenu;

    void Crash();
    bool IsCrashed() const { return isCrash; }
    const Engine::Vector3& StartPoint() const { return startPoint; }

    static constexpr float maxForceRotation = 1000;
    static constexpr float maxForceGravity = 100;
    static constexpr float speed = 0.4f;

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Vector3 target{0}, dir{0}, startPoint{0};
    Engine::Ref<Engine::Rigidbody> rigidbody;
    float changeMoveTime = 0;
    float timer = 0;
    bool isCrash = false;
};

} // namespace Game
