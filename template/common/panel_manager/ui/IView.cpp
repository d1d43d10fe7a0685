/*
 * Registers the view interface's type with both its parents, so a view also counts as a
 * sound-pause changer.
 */
#include "template/common/panel_manager/ui/IView.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

FF_INTERFACE_TYPE(IView, "Quorvane.Template.Common.PanelManager.UI.IView") {
    t.Extends<Kestrin::Core::IBean, Global::Sound::ISoundPauseChanger>();
}

} // namespace Quorvane::Template::Common::PanelManager::UI
