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
// hovers until the level starts; then it flies on along its nose with her
// hanging under it until the crash, and is gone a few seconds later.
class AirPlaneInMenu : public Engine::Behaviour {
    FF_OBJECT(AirPlaneInMenu)
public:
    Engine::Ref<Engine::Transform> SpringPoint;
    Engine::Ref<Engine::GameObject> ManInMenu;
    // Units per second of game time along its nose after the crash, and how
    // long it stays in the sky after it.
    float FlyOffSpeed = 1.5f;
    float GoneAfter = 5;

    void Crash();
    // The crash itself is the game's airplane's: this one, its passenger and
    // the point her spring hangs from go at once, the game's airplane and the
    // level's girl taking their places.
    void HandOver();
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
