#pragma once
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Game {

class GameManager;
class PlayerMove;

// The character's contacts: a coin is counted and taken, an obstacle knocks
// the character away. A bean of the scene context, for its services.
class Player : public Engine::Behaviour,
               public virtual Quorvane::Template::Kestrin::Core::IBean,
               public Quorvane::Template::Global::TimeScale::ITimeScaleChanger {
    FF_OBJECT(Player)
public:
    Engine::Ref<PlayerMove> moveController;
    // Scene settings: the level flow that counts the coins.
    Engine::Ref<GameManager> levelFlow;

    // Injected.
    Quorvane::Template::Global::TimeScale::ITimeScaleManager* timeManager = nullptr;
    Quorvane::Template::Global::Sound::ISoundManager* soundManager = nullptr;
    Quorvane::Template::Global::Haptics::IHapticsManager* hapticsManager = nullptr;

protected:
    void OnTriggerEnter(Engine::Collider& other) override;
};

} // namespace Game
