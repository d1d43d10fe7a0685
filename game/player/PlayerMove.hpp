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

    // Undoes a hit (a rewarded continue): she is back where she was hit, at
    // rest, and obstacles pass through her for `protectSeconds` of game time,
    // while she blinks. False when she was not hit.
    bool Revive(float protectSeconds);
    bool IsProtected() const;
    // Where she was when the hit came (world position of the point she hangs from).
    Engine::Vector3 HitPoint() const { return hitPoint; }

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
    Engine::Routine Blink(float seconds);
    void ShowBody(bool shown);

    float xMax = 2.1f, xMin = -2.1f;
    float zMax = 5, zMin = -5.1f;
    bool isPush = false;
    // Only the first contact of a hit counts: the loss is told once.
    Engine::Coroutine loose;
    Engine::Vector3 hitOwn{0}, hitPoint{0};
    double protectedUntil = -1;
};

} // namespace Game
