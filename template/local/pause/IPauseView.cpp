/*
 * Registers the pause screen's two interfaces with the type system, each extending its panel
 * manager base, IUIController or IView.
 */
#include "template/local/pause/IPauseView.hpp"

namespace Quorvane::Template::Local::Pause {

FF_INTERFACE_TYPE(IPauseUIController, "Quorvane.Template.Local.Pause.IPauseUIController") {
    t.Extends<Common::PanelManager::UI::IUIController>();
}

FF_INTERFACE_TYPE(IPauseView, "Quorvane.Template.Local.Pause.IPauseView") {
    t.Extends<Common::PanelManager::UI::IView>();
}

} // namespace Quorvane::Template::Local::Pause
