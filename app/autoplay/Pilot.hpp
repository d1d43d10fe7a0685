#pragma once
#include "engine/core/util/Math.hpp"

#include <cstdint>

namespace App::Autoplay {

class Finger;

// Who steers her during a level: looks at the frame just run and moves the finger.
class Pilot {
public:
    virtual ~Pilot() = default;
    // A new level begins: nothing of the last one is remembered. `seed`: the run's own.
    virtual void Begin(uint64_t seed) = 0;
    // `now`: unscaled seconds.
    virtual void Fly(Finger& finger, double now) = 0;
};

// Distance from a point to her body lying along z around `at` (feet behind, head ahead).
float BodyDistance(const Engine::Vector2& at, const Engine::Vector2& p);

} // namespace App::Autoplay
