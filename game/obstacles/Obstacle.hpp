#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <vector>

namespace Engine {
class Camera;
}

namespace Game {

class WayLine;

// A thrown obstacle or coin. It flies a path of straight stretches and spins at
// random on the way. It owns its flight: whatever predicts where it goes (the
// ring marker, the bots) asks it. Its settings come with its object template,
// so a kind that flies differently is a template with other settings.
class Obstacle : public Engine::Behaviour {
    FF_OBJECT(Obstacle)
public:
    enum class WayState { Eject = 0, Line = 1, Finish = 2 };
    // How a kind comes in and leaves. Every kind appears on screen, comes to
    // its crossing of her height in the lead time it is given, then:
    enum class PathKind {
        // falls on past her to the bottom line and, when it rises again, straight back up;
        Dive = 0,
        // hangs where it appeared, then drops straight down at its full speed;
        Drop = 1,
        // bounces off the bottom line once, back up through a second crossing elsewhere;
        Bounce = 2,
        // comes in from one side and drifts across, on down to the other side;
        Drift = 3,
        // glides in from the edge of the screen nearly level, across her height, out the other side.
        Glide = 4,
    };

    // Template settings. Units per second along the path (past the first
    // crossing; the way in takes the lead time).
    float Speed = 20;
    // Its body, made or set up when it is thrown.
    float Mass = 2;
    float Drag = 1;
    float AngularDrag = 0.5f;
    // Whether it rises again from the bottom point; without, it is gone there.
    bool RisesAgain = true;
    PathKind Path = PathKind::Dive;
    // Above 0: thrown two at a time, side by side with this many units of air between them.
    float Gap = 0;
    // Half its width across the screen, for the pair's gap.
    float HalfWidth = 0.8f;

    // Where it flies, told by the thrower before its first frame: one of the
    // bottom line's points is drawn then, and the way up ends at `topHeight`.
    // `character`: whose height the ring marker and the bots ask about.
    void Launch(WayLine* bottom, float topHeight, Engine::GameObject* character);

    // A throw planned by the thrower: where it crosses her height and when.
    struct Aim {
        // Where it crosses her height first (her height is its y).
        Engine::Vector3 crossing{0};
        // Bounce: where it crosses on the way back up (its y is ignored).
        Engine::Vector3 second{0};
        float bottomHeight = -42;
        float topHeight = 20;
        // Seconds from its appearance to the crossing.
        float lead = 1.2f;
        // Its speed past the crossing is `Speed` times this.
        float speedScale = 1;
        // -1: a sideways kind comes from the left, 1: from the right.
        float side = 1;
        // Where on screen it appears: the height (0 bottom, 1 top) and the
        // distance from the camera. Without a camera it starts right above the crossing.
        const Engine::Camera* view = nullptr;
        float screenTop = 0.8f;
        float depth = 6.5f;
    };
    // Places it where it appears and lays out its path; before its first frame.
    void Launch(const Aim& aim, Engine::GameObject* character);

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
    // Where it appeared and the stretches it flies.
    struct Leg {
        Engine::Vector3 to{0};
        float speed = 20;
        // Seconds it waits before setting off on this stretch.
        float wait = 0;
    };
    const std::vector<Leg>& Way() const { return way; }

protected:
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void EndOfWay();
    // Lay out the way of a kind; each returns where it appears.
    void Plan(const Aim& aim);
    Engine::Vector3 PlanDrop(const Aim& a, float full);
    Engine::Vector3 PlanGlide(const Aim& a);
    Engine::Vector3 PlanFall(const Aim& a, float full);
    void FlyPlanned(float dt);

    Engine::Ref<Engine::Rigidbody> rigidbody;
    Engine::Ref<Engine::MeshCollider> coll;
    Engine::Ref<WayLine> bottom;
    Engine::Ref<Engine::GameObject> character;
    float topHeight = 0;
    bool launched = false;
    bool targetDrawn = false;
    // Laid out by a thrower's aim (flown exactly), not drawn at the first frame.
    bool planned = false;
    // Where its planned way has brought it.
    Engine::Vector3 flown{0};
    std::vector<Leg> way;
    size_t leg = 0;
    float waited = 0;
    Engine::Vector3 dir{0};
    Engine::Vector3 target{0};
    bool nextStep = false;
    WayState currentState = WayState::Eject;
};

} // namespace Game

FF_ENUM(Game::Obstacle::WayState, "Game.Obstacle.WayState", {"Eject", 0}, {"Line", 1}, {"Finish", 2})
FF_ENUM(Game::Obstacle::PathKind, "Game.Obstacle.PathKind", {"Dive", 0}, {"Drop", 1}, {"Bounce", 2},
        {"Drift", 3}, {"Glide", 4})
