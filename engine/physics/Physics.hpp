#pragma once
#include "engine/core/reflect/TypeInfo.hpp"
#include "engine/core/util/Math.hpp"

#include <string>

namespace Engine {

// How AddForce and AddTorque read their vector.
enum class ForceMode {
    Force = 0,         // continuous, in newtons (metres for torques: newton metres), uses mass
    Acceleration = 1,  // continuous, ignores mass
    Impulse = 2,       // instant, newton seconds, uses mass
    VelocityChange = 3 // instant, ignores mass
};

// Physics settings of the current world: gravity and which layers collide.
class Physics {
public:
    static Vector3 Gravity();
    static void SetGravity(const Vector3& g);
    // The collision matrix: pairs of layers whose colliders neither touch nor
    // report trigger contacts. Symmetric; every pair collides by default.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

} // namespace Engine

FF_ENUM(Engine::ForceMode, "Engine.ForceMode", {"Force", 0}, {"Acceleration", 1}, {"Impulse", 2},
        {"VelocityChange", 3})
