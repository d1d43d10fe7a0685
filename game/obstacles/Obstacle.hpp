#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Game {

class WayLine;

// A thrown obstacle or coin: flies down to a point of the bottom line, then
// straight up to the top height, where it is destroyed; spins at random on
// the way. It owns its flight: whatever predicts where it goes (the ring
// marker, the bots) asks it. Its settings come with its object template, so a
// kind that flies differently is a template with other settings.
class Obstacle : public Engine::Behaviour {
    FF_OBJECT(Obstacle)
public:
    enum class WayState { Eject = 0, Line = 1, Finish = 2 };

    // Template settings. Units per second along the path.
    float Speed = 20;
    // Its body, made or set up when it is thrown.
    float Mass = 2;
    float Drag = 1;
    float AngularDrag = 0.5f;
    // Whether it rises again from the bottom point; without, it is gone there.
    bool RisesAgain = true;

    // Where it flies, told by the thrower before its first frame: one of the
    // bottom line's points is drawn then, and the way up ends at `topHeight`.
    // `character`: whose height the ring marker and the bots ask about.
    void Launch(WayLine* bottom, float topHeight, Engine::GameObject* character);

    // Where (world position) and in how many seconds its path next crosses
    // the height `y`; false when it does not any more. `thisLeg`: the crossing
    // lies on the stretch it is flying now, not on a turn still to come.
    struct Crossing {
        Engine::Vector3 at{0};
        float seconds = 0;
        bool thisLeg = false;
    };
    bool NextCrossing(float y, Crossing& out) const;
    // The height of the character it was thrown at, while she is in play.
    bool CharacterHeight(float& y) const;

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
    Engine::Ref<WayLine> bottom;
    Engine::Ref<Engine::GameObject> character;
    float topHeight = 0;
    bool launched = false;
    bool targetDrawn = false;
    Engine::Vector3 dir{0};
    Engine::Vector3 target{0};
    bool nextStep = false;
    WayState currentState = WayState::Eject;
};

} // namespace Game

FF_ENUM(Game::Obstacle::WayState, "Game.Obstacle.WayState", {"Eject", 0}, {"Line", 1}, {"Finish", 2})
