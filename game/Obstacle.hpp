#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Game {

// A thrown obstacle or coin: flies down to a point of the bottom line, then
// straight up to the top height, where it is destroyed; spins at random on
// the way.
class Obstacle : public Engine::Behaviour {
    FF_OBJECT(Obstacle)
public:
    enum class WayState { Eject = 0, Line = 1, Finish = 2 };

    static constexpr float speed = 20;

    WayState State() const { return currentState; }
    const Engine::Vector3& Target() const { return target; }

protected:
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void EndOfWay();

    Engine::Ref<Engine::Rigidbody> rigidbody;
    Engine::Ref<Engine::MeshCollider> coll;
    Engine::Vector3 dir{0};
    Engine::Vector3 target{0};
    bool nextStep = false;
    WayState currentState = WayState::Eject;
};

} // namespace Game

FF_ENUM(Game::Obstacle::WayState, "Game.Obstacle.WayState", {"Eject", 0}, {"Line", 1}, {"Finish", 2})
