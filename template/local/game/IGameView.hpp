/*
 * Lets other screens hold and open the in-game display and its controller through the shared view
 * and controller interfaces, with no further operations declared here.
 */
#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"
#include "template/common/panel_manager/ui/IView.hpp"

namespace Quorvane::Template::Local::Game {

// The in-game heads-up display.
class IGameView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(IGameView)
};

class IGameUIController : public virtual Common::PanelManager::UI::IUIController {
    FF_INTERFACE(IGameUIController)
};

} // namespace Quorvane::Template::Local::Game
