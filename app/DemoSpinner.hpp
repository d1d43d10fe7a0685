#pragma once
#include "engine/core/object/Behaviour.hpp"

namespace App {

// Turns its object at a steady rate and bobs it up and down: the demo scene's
// proof that frames, time and routines run.
class DemoSpinner : public Engine::Behaviour {
    FF_OBJECT(DemoSpinner)
public:
    float DegreesPerSecond = 90;
    float BobHeight = 0.5f;
    int Turns() const { return turns; }

protected:
    void Start() override;
    void Update() override;

private:
    Engine::Routine CountTurns();
    float angle = 0;
    int turns = 0;
};

} // namespace App
