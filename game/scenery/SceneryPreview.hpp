#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

namespace Game {

class MainCamera;
class AirPlaneInMenu;
class ObstacleManager;
class Opening;

// Plays the start of a level on the scenery alone, without the screens: after
// `StartAfter` seconds of game time the level's opening plays (or, without
// one, the menu airplane flies off and the camera glides to its game position
// a second later) and throwing starts five seconds later, as a level start does.
class SceneryPreview : public Engine::Behaviour {
    FF_OBJECT(SceneryPreview)
public:
    Engine::Ref<MainCamera> MainGameCamera;
    Engine::Ref<AirPlaneInMenu> airPlaneInMenu;
    Engine::Ref<ObstacleManager> obstacleManager;
    Engine::Ref<Opening> opening;
    // The character the level start shows dropping from the airplane.
    Engine::Ref<Engine::GameObject> Girl;
    float StartAfter = 0.5f;

    bool HasStarted() const { return started; }

protected:
    void Start() override;

private:
    Engine::Routine Run();
    bool started = false;
};

} // namespace Game
