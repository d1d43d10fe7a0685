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
    // The level's opening shot: from where it hovers, the camera follows her
    // drop down to the pose it keeps in play, over `seconds` of game time and
    // eased at both ends, then hovers there as after Fall.
    void Descend(float seconds);
    // Where the glide of Fall comes to rest: the pull to the game position and
    // the wobble's pull to the start balance there.
    Engine::Vector3 PlayPosition() const;

    bool IsDescending() const { return descentTime > 0; }

    bool IsMovingToGamePosition() const { return isMoveGamePos; }
    const Engine::Vector3& StartPoint() const { return startPoint; }
    const Engine::Vector3& WobbleTarget() const { return target; }

    static constexpr float speed = 0.3f;

protected:
    void Start() override;
    void Update() override;

private:
    void StepDescent(Engine::Transform& t);

    float timer = 0;
    float changeMoveTime = 0;
    Engine::Vector3 target{0}, dir{0}, startPoint{0};
    bool isMoveGamePos = false;
    // The descent: its length (0 when none runs), how far it has come, and where it began.
    float descentTime = 0;
    float descentDone = 0;
    Engine::Vector3 descentFrom{0};
    Engine::Quaternion descentFromRotation{1, 0, 0, 0};
};

} // namespace Game
