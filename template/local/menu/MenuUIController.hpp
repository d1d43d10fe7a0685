#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/local/game/ILevelFlow.hpp"
#include "template/local/menu/IMenuView.hpp"

#include <string>

namespace Quorvane::Template::Local::Menu {

class MenuUIController : public Common::PanelManager::UI::BaseUIController, public IMenuUIController {
    FF_OBJECT(MenuUIController)
public:
    void StartClicked() override;

    // A run that ends with Replay or Next reloads the scene and leaves this
    // word with the scene service for the next scene's menu: start the level at once.
    static constexpr const char* StartOnLoadWord = "StartLevel";

    // Scene settings: one of the base scene names.
    std::string sceneToLoad = "Game";
    // Injected.
    Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    Game::ILevelFlow* levelFlow = nullptr;
};

} // namespace Quorvane::Template::Local::Menu
