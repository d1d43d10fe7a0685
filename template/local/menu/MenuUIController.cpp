#include "template/local/menu/MenuUIController.hpp"

#include "template/local/game/ILevelFlow.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

namespace Quorvane::Template::Local::Menu {

bool MenuUIController::startOnLoad = false;

bool MenuUIController::TakeStartOnLoad() {
    const bool wanted = startOnLoad;
    startOnLoad = false;
    return wanted;
}

void MenuUIController::StartClicked() {
    if (Game::ILevelFlow* flow = Game::ILevelFlow::Instance())
        flow->OnStartLevel();
    else
        Engine::Log::Error("{0}: the scene has no level flow to start", GetGameObject()->GetName());
}

FF_TYPE(MenuUIController, "Quorvane.Template.Local.Menu.MenuUIController",
        Common::PanelManager::UI::BaseUIController) {
    t.Implements<IMenuUIController>()
        .Field("sceneToLoad", &MenuUIController::sceneToLoad)
        .Inject("loadSceneManager", &MenuUIController::loadSceneManager);
}

} // namespace Quorvane::Template::Local::Menu
