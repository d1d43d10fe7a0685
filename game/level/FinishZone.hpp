#pragma once
#include "engine/core/object/Behaviour.hpp"

namespace Game {

class GameManager;

// The trigger volume of the landing: the character reaching it wins the level.
class FinishZone : public Engine::Behaviour {
    FF_OBJECT(FinishZone)
public:
    // Scene settings: the level flow told of the win.
    Engine::Ref<GameManager> levelFlow;

    bool IsReached() const { return reached; }

protected:
    void OnTriggerEnter(Engine::Collider& other) override;

private:
    // The character has several colliders on the "Player" layer: the first one wins, once.
    bool reached = false;
};

} // namespace Game
