/*
 * Runs a level start from a single coroutine, launched in Start. After the delay it aims the
 * obstacles at the girl and schedules them, then hands the shot either to the opening or to the
 * menu airplane and camera. References that are not set are skipped.
 */
#include "game/scenery/SceneryPreview.hpp"

#include "game/obstacles/ObstacleManager.hpp"
#include "game/scenery/AirPlaneInMenu.hpp"
#include "game/scenery/MainCamera.hpp"
#include "game/scenery/Opening.hpp"

namespace Game {

void SceneryPreview::Start() {
    StartCoroutine(Run());
}

Engine::Routine SceneryPreview::Run() {
    co_await Engine::WaitForSeconds{StartAfter};
    started = true;
    if (ObstacleManager* obstacles = obstacleManager.Get()) {
        obstacles->Aim(Girl.Get());
        obstacles->DelayStartGame(5);
    }
    if (Opening* shot = opening.Get()) {
        shot->Begin(Girl.Get());
        // The opening crashes the airplane and moves the camera itself, so the fallback below must
        // not run as well.
        co_return;
    }
    if (AirPlaneInMenu* plane = airPlaneInMenu.Get())
        plane->Crash();
    if (MainCamera* cam = MainGameCamera.Get())
        cam->Fall(1);
}

} // namespace Game

FF_TYPE(Game::SceneryPreview, "Game.SceneryPreview", Engine::Behaviour) {
    t.Field("MainGameCamera", &Game::SceneryPreview::MainGameCamera)
        .Field("airPlaneInMenu", &Game::SceneryPreview::airPlaneInMenu)
        .Field("obstacleManager", &Game::SceneryPreview::obstacleManager)
        .Field("opening", &Game::SceneryPreview::opening)
        .Field("Girl", &Game::SceneryPreview::Girl)
        .Field("StartAfter", &Game::SceneryPreview::StartAfter);
}
