#pragma once
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <functional>
#include <random>

namespace Engine {

// The seedable random source of the game.
class Random {
public:
    static void InitState(uint64_t seed);
    // The seed of the last InitState (12345 before the first).
    static uint64_t Seed();
    // Told of every InitState after the world's first (a recorded run notes
    // the reseeds its replay has to repeat); empty to stop.
    static void SetSeedListener(std::function<void(uint64_t seed)> listener);
    // In [0, 1], both ends included.
    static float Value();
    // Floats: both ends included. Integers: min included, max excluded (min when max <= min).
    static float Range(float min, float max);
    static int Range(int min, int max);
    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    static Vector2 InsideUnitCircle();
    static Quaternion Rotation();
    static std::mt19937_64& Generator();
};

} // namespace Engine
