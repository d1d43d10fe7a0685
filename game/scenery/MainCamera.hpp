#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"

namespace Game {

// The game camera: hovers around where it starts and, once told to, glides to
// its game position and turns to its rotation.
class MainCamera : public Engine::Behaviour {
    FF_OBJECT(MainCamera)
public:
    Engine::Ref<Engine::Transform> GamePosition;

    // Starts on the camera the routine that waits `second` seconds of game time
    // and then begins the glide.
    void Fall(float second);
    // The routine itself, for starting it from elsewhere; it outlives the camera harmlessly.
    Engine::Routine FallRoutine(float second);

    bool IsMovingToGamePosition() const { return isMoveGamePos; }
    const Engine::Vector3& StartPoint() const { return startPoint; }
    const Engine::Vector3& WobbleTarget() const { return target; }

    static constexpr float speed = 0.3f;

protected:
    void Start() override;
    void Update() override;

private:
    float timer = 0;
    float changeMoveTime = 0;
    Engine::Vector3 target{0}, dir{0}, startPoint{0};
    bool isMoveGamePos = false;
};

} // namespace Game
