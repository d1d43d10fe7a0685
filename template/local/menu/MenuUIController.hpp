#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/local/menu/IMenuView.hpp"

#include <string>

namespace Quorvane::Template::Local::Menu {

class MenuUIController : public Common::PanelManager::UI::BaseUIController, public IMenuUIController {
    FF_OBJECT(MenuUIController)
public:
    void StartClicked() override;

    // A run that ends with Replay or Next reloads the scene and asks for the
    // next scene's menu to start the level at once; the request outlives the scene.
    static void RequestStartOnLoad() { startOnLoad = true; }
    // Takes the request (true once).
    static bool TakeStartOnLoad();

    // Scene settings: one of the base scene names.
    std::string sceneToLoad = "Game";
    // Injected.
    Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;

private:
    static bool startOnLoad;
};

} // namespace Quorvane::Template::Local::Menu
