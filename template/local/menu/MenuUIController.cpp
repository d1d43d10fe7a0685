/*
 * Hands the menu's Start tap to the injected level flow. StartClicked loads no scene itself;
 * without a level flow it logs an error with the game object's name and does nothing more.
 */
#include "template/local/menu/MenuUIController.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

namespace Quorvane::Template::Local::Menu {

void MenuUIController::StartClicked() {
    if (levelFlow)
        levelFlow->OnStartLevel();
    else
        Engine::Log::Error("{0}: the scene has no level flow to start", GetGameObject()->GetName());
}

FF_TYPE(MenuUIController, "Quorvane.Template.Local.Menu.MenuUIController",
        Common::PanelManager::UI::BaseUIController) {
    t.Implements<IMenuUIController>()
        .Field("sceneToLoad", &MenuUIController::sceneToLoad)
        .Inject("loadSceneManager", &MenuUIController::loadSceneManager)
        .Inject("levelFlow", &MenuUIController::levelFlow);
}

} // namespace Quorvane::Template::Local::Menu
