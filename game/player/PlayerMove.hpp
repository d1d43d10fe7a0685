#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

namespace Game {

class GameManager;
class PlayArea;
class TouchController;

// Moves the point the character hangs from in the drag direction, inside the
// play area, and lifts the character away after an impact.
class PlayerMove : public Engine::Behaviour {
    FF_OBJECT(PlayerMove)
public:
    // Scene settings.
    Engine::Ref<TouchController> touch;
    Engine::Ref<Engine::GameObject> ControlPoint;
    Engine::Ref<PlayArea> playArea;
    // Told of the loss a second after an impact.
    Engine::Ref<GameManager> levelFlow;
    // Steering speed of the control point and lift speed after an impact, units per second.
    float MoveSpeed = 5;
    float PushSpeed = 15;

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
    void FixedUpdate() override;
    void Update() override;

private:
    Engine::Routine LooseAfter(float seconds);

    float xMax = 2.1f, xMin = -2.1f;
    float zMax = 5, zMin = -5.1f;
    bool isPush = false;
};

} // namespace Game
