/*
 * Registers the game screen's controller and view interfaces with the type system, each extending
 * its panel-manager counterpart.
 */
#include "template/local/game/IGameView.hpp"

namespace Quorvane::Template::Local::Game {

FF_INTERFACE_TYPE(IGameUIController, "Quorvane.Template.Local.Game.IGameUIController") {
    t.Extends<Common::PanelManager::UI::IUIController>();
}

FF_INTERFACE_TYPE(IGameView, "Quorvane.Template.Local.Game.IGameView") {
    t.Extends<Common::PanelManager::UI::IView>();
}

} // namespace Quorvane::Template::Local::Game
