/*
 * Registers the settings screen's two interfaces with the type system, the controller extending
 * IUIController and the view extending IView, as their C++ bases do.
 */
#include "template/local/settings_panel/ISettingsView.hpp"

namespace Quorvane::Template::Local::SettingsPanel {

FF_INTERFACE_TYPE(ISettingsUIController, "Quorvane.Template.Local.SettingsPanel.ISettingsUIController") {
    t.Extends<Common::PanelManager::UI::IUIController>();
}

FF_INTERFACE_TYPE(ISettingsView, "Quorvane.Template.Local.SettingsPanel.ISettingsView") {
    t.Extends<Common::PanelManager::UI::IView>();
}

} // namespace Quorvane::Template::Local::SettingsPanel
