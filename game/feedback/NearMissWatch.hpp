#pragma once
#include "game/feedback/GameEvents.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

#include <vector>

namespace Game {

class Obstacle;

// Tells a near miss: an obstacle thrown at her crossing her height within
// `Distance` of her middle (measured across, to the farthest its shape reaches
// from its centre, so a big crate counts from its corners) without touching
// her. The crossing is only told once it is sure she was not hit by it a
// moment later. Each obstacle counts once, on its first crossing.
class NearMissWatch : public Engine::Behaviour {
    FF_OBJECT(NearMissWatch)
public:
    // Settings.
    float Distance = 1.1f;
    // Her middle in her own space (where the contact sphere sits).
    Engine::Vector3 Center{0, 0, 0.15f};
    // Game seconds a crossing waits for a late touch before it counts.
    float ConfirmDelay = 0.1f;
    // Game seconds after a hit in which nothing counts: she is being lifted away.
    float QuietAfterHit = 2.0f;
    // Obstacles followed at once; a throw beyond that is not followed.
    int MaxTracked = 24;

    size_t TrackedCount() const { return tracked.size(); }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Tracked {
        Engine::Ref<Engine::GameObject> object;
        float lastDy = 0;
        bool crossed = false;
        float confirmIn = -1; // counting down while a crossing waits
        float distance = 0;
        Engine::Vector3 at{0};
    };
    void OnThrown(const GameEvents::Thrown& e);
    void OnHit(const GameEvents::ObstacleHit& e);
    // Advances one followed obstacle; false once it needs following no more.
    bool Follow(Tracked& t, const Engine::Vector3& middle, float dt);

    Engine::Ref<GameEvents> events;
    std::vector<Tracked> tracked;
    float quietFor = 0;
};

} // namespace Game
