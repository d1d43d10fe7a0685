#pragma once
#include "engine/core/object/Behaviour.hpp"

namespace Game {

class MainCamera;
class AirPlaneInMenu;

// Plays the start of a level on the scenery alone, without the screens: after
// `StartAfter` seconds of game time the menu airplane crashes, the camera
// glides to its game position one second later and throwing starts five
// seconds later, as a level start does.
class SceneryPreview : public Engine::Behaviour {
    FF_OBJECT(SceneryPreview)
public:
    Engine::Ref<MainCamera> MainGameCamera;
    Engine::Ref<AirPlaneInMenu> airPlaneInMenu;
    float StartAfter = 0.5f;

    bool HasStarted() const { return started; }

protected:
    void Start() override;

private:
    Engine::Routine Run();
    bool started = false;
};

} // namespace Game
