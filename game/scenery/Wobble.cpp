/*
 * Drifts a transform towards random points near its start, keeping all state in the caller's
 * variables so that each object hovers on its own.
 */
#include "game/scenery/Wobble.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"

namespace Game {

void Wobble(Engine::Transform& transform, float speed, float& timer, float& changeMoveTime,
            Engine::Vector3& target, Engine::Vector3& dir, const Engine::Vector3& startPoint) {
    const float dt = Engine::Time::DeltaTime();
    timer += dt;
    // With both values starting at 0, the first frame that has elapsed time draws a target, before
    // any easing towards the unset one.
    if (changeMoveTime < timer) {
        timer = 0;
        changeMoveTime = Engine::Random::Range(0.2f, 0.8f);
        const Engine::Vector3 p = Engine::Random::InsideUnitSphere();
        target = Engine::Vector3(startPoint.x + p.x, startPoint.y + p.y, startPoint.z);
    }
    const Engine::Vector3 position = transform.GetPosition();
    dir = target - position;
    transform.SetPosition(LerpClamped(position, target, dt * speed));
}

} // namespace Game
