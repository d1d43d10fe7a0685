#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

namespace Quorvane::Template::Local::Game {

// The hand of the first-run hint: it presses and sweeps from side to side
// across the screen as a finger steering her would, over and over, while shown.
class HintHand : public Engine::Behaviour {
    FF_OBJECT(HintHand)
public:
    // Canvas units either side of where it is placed, and seconds of one sweep there and back.
    float Travel = 260;
    float Period = 2.2f;

    float Phase() const { return phase; }

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Place();

    Engine::Vector2 home{0};
    bool homeTaken = false;
    float phase = 0;
};

} // namespace Quorvane::Template::Local::Game
