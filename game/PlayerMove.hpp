#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

namespace Game {

class TouchController;

// Moves the point the character hangs from in the drag direction, inside the
// game zone the obstacle service measures, and lifts the character away after
// an impact.
class PlayerMove : public Engine::Behaviour {
    FF_OBJECT(PlayerMove)
public:
    Engine::Ref<TouchController> touch;
    Engine::Ref<Engine::GameObject> ControlPoint;

    // Steering speed of the control point and lift speed after an impact, units per second.
    static constexpr float MoveSpeed = 5;
    static constexpr float PushSpeed = 15;

    // The obstacle `obstacle` has hit `body`: it sticks to the body, the
    // character rises, and the level is lost one second of game time later.
    void PushUp(Engine::GameObject* obstacle, Engine::GameObject* body);

    bool IsPush() const { return isPush; }
    float XMin() const { return xMin; }
    float XMax() const { return xMax; }
    float ZMin() const { return zMin; }
    float ZMax() const { return zMax; }

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Routine LooseAfter(float seconds);

    float xMax = 2.1f, xMin = -2.1f;
    float zMax = 5, zMin = -5.1f;
    bool isPush = false;
};

} // namespace Game
