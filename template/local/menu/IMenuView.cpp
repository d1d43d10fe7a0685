/*
 * Registers the menu's two interfaces with the type system and ties them to the panel manager's
 * IUIController and IView.
 */
#include "template/local/menu/IMenuView.hpp"

namespace Quorvane::Template::Local::Menu {

FF_INTERFACE_TYPE(IMenuUIController, "Quorvane.Template.Local.Menu.IMenuUIController") {
    t.Extends<Common::PanelManager::UI::IUIController>();
}

FF_INTERFACE_TYPE(IMenuView, "Quorvane.Template.Local.Menu.IMenuView") {
    t.Extends<Common::PanelManager::UI::IView>();
}

} // namespace Quorvane::Template::Local::Menu
