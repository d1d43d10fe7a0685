/*
 * Registers the result screen's two interfaces with the type system, the controller as a kind of
 * IUIController and the view as a kind of IView.
 */
#include "template/local/game_result/IGameResultView.hpp"

namespace Quorvane::Template::Local::GameResult {

FF_INTERFACE_TYPE(IGameResultUIController, "Quorvane.Template.Local.GameResult.IGameResultUIController") {
    t.Extends<Common::PanelManager::UI::IUIController>();
}

FF_INTERFACE_TYPE(IGameResultView, "Quorvane.Template.Local.GameResult.IGameResultView") {
    t.Extends<Common::PanelManager::UI::IView>();
}

} // namespace Quorvane::Template::Local::GameResult
