/*
 * Runs one coroutine from Start that sets off the airplane, the obstacle service and the camera in
 * turn, skipping whichever is absent.
 */
#include "game/SceneryPreview.hpp"

#include "game/AirPlaneInMenu.hpp"
#include "game/MainCamera.hpp"
#include "game/ObstacleManager.hpp"

namespace Game {

void SceneryPreview::Start() {
    StartCoroutine(Run());
}

Engine::Routine SceneryPreview::Run() {
    co_await Engine::WaitForSeconds{StartAfter};
    started = true;
    if (AirPlaneInMenu* plane = airPlaneInMenu.Get())
        plane->Crash();
    // This starts a separate routine on the service and does not hold up the camera. With
    // StartAfter at 0.5, throwing begins about 5.5 seconds after Start.
    if (ObstacleManager* obstacles = ObstacleManager::Instance.Get())
        obstacles->DelayStartGame(5);
    if (MainCamera* cam = MainGameCamera.Get())
        cam->Fall(1);
}

} // namespace Game

FF_TYPE(Game::SceneryPreview, "Game.SceneryPreview", Engine::Behaviour) {
    t.Field("MainGameCamera", &Game::SceneryPreview::MainGameCamera)
        .Field("airPlaneInMenu", &Game::SceneryPreview::airPlaneInMenu)
        .Field("StartAfter", &Game::SceneryPreview::StartAfter);
}
