#pragma once
#include "engine/core/object/Behaviour.hpp"

namespace Game {

// Carries the finish (the landing platform and whoever waits on it) up towards
// the falling character at a steady speed once the level has started, so the
// two meet a fixed time after Start however the player steers.
class FinishRise : public Engine::Behaviour {
    FF_OBJECT(FinishRise)
public:
    // Units per second, game time.
    float Speed = 3;
    // The height it stops at (the character's hanging height); it never rises past it.
    float StopHeight = 0;

    // Called by the level flow at level start.
    void Begin() { rising = true; }
    // Puts it `length` units below the height it stops at: how long the level is.
    void Place(float length);
    bool IsRising() const { return rising; }

protected:
    void Update() override;

private:
    bool rising = false;
};

} // namespace Game
