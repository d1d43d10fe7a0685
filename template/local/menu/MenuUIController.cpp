/*
 * Passes the Start tap to the registered level flow, and keeps the one-shot request that makes a
 * reloaded scene start its level without a tap.
 */
#include "template/local/menu/MenuUIController.hpp"

#include "template/local/game/ILevelFlow.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"

namespace Quorvane::Template::Local::Menu {

// Static, so the request outlives the controller of the scene being unloaded.
bool MenuUIController::startOnLoad = false;

bool MenuUIController::TakeStartOnLoad() {
    const bool wanted = startOnLoad;
    // Cleared on reading, so that a later return to the menu does not start a level unasked.
    startOnLoad = false;
    return wanted;
}

void MenuUIController::StartClicked() {
    if (Game::ILevelFlow* flow = Game::ILevelFlow::Instance())
        flow->OnStartLevel();
    else
        Engine::Log::Error("{0}: the scene has no level flow to start", GetGameObject()->GetName());
}

// clang-format off
FF_TYPE(MenuUIController, "Quorvane.Template.Local.Menu.MenuUIController",
        Common::PanelManager::UI::BaseUIController)
    .Implements<IMenuUIController>()
    .Field("sceneToLoad", &MenuUIController::sceneToLoad)
    .Inject("loadSceneManager", &MenuUIController::loadSceneManager)
FF_END
// clang-format on

} // namespace Quorvane::Template::Local::Menu
