#pragma once
#include "engine/core/util/Math.hpp"

namespace Engine {
class Transform;
}

namespace Game {

// The hover shared by the camera and the menu airplane: every 0.2 to 0.8
// seconds a new point within 1 unit of the start, in the start's z plane, is
// drawn, and the object eases towards it by the fraction delta time x speed.
void Wobble(Engine::Transform& transform, float speed, float& timer, float& changeMoveTime,
            Engine::Vector3& target, Engine::Vector3& dir, const Engine::Vector3& startPoint);

// Linear interpolation with the fraction clamped to [0, 1].
inline Engine::Vector3 LerpClamped(const Engine::Vector3& a, const Engine::Vector3& b, float t) {
    return a + (b - a) * Engine::Clamp01(t);
}

} // namespace Game
