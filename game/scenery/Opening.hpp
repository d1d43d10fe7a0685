#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

namespace Game {

class AirPlaneFlying;
class AirPlaneInMenu;
class MainCamera;

// The first seconds of a level, told as a shot: the airplane of the menu
// flies on with her hanging under it, it crashes (its tail breaks off and it
// spins) and she drops from it, and the camera follows her down to where it
// stays in play, leaving the airplane above. She falls on her own
// spring: the point she hangs from is held above her play height and lowered,
// eased at both ends; steering sideways works all the way down.
class Opening : public Engine::Behaviour {
    FF_OBJECT(Opening)
public:
    // Scene settings.
    Engine::Ref<MainCamera> MainGameCamera;
    Engine::Ref<AirPlaneInMenu> airPlaneInMenu;
    // The airplane that crashes: it takes the menu airplane's place at the drop.
    Engine::Ref<AirPlaneFlying> airPlane;
    // Seconds of game time from the start of the level to her drop, of her
    // fall to her play height, and how long after her the camera sets off.
    float DropAfter = 0.8f;
    float FallTime = 3.0f;
    float CameraLag = 0.25f;
    // How far under the passenger's place the point she hangs from starts.
    float PassengerDrop = 0.3f;

    // Starts the opening with `girl`, the level's character (a child of the
    // object that steers her); she comes into play at her drop.
    void Begin(Engine::GameObject* girl);

    bool HasBegun() const { return begun; }
    bool HasDropped() const { return dropped; }
    // She is down at her play height: the level is in play.
    bool IsOver() const { return dropped && fallDone >= FallTime; }
    // How far above her play height the point she hangs from is now.
    float HeightAbovePlay() const;

protected:
    void LateUpdate() override;

private:
    Engine::Routine Run();
    void LiftPoint();
    void Drop();
    void HoldPoint(float above);

    Engine::Ref<Engine::GameObject> girl;
    Engine::Ref<Engine::GameObject> point;
    bool begun = false;
    bool dropped = false;
    float dropHeight = 0;
    float fallDone = 0;
};

} // namespace Game
